#include "input.h"

#include <cerrno>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "memory.h"

namespace {

// A small static buffer serves small inputs without any allocation; once
// a read fills it, the input moves to a large buffer on a huge page, so
// that a big input costs few system calls and few page faults.
constexpr size_t kStdinBuffer = 1 << 16;
constexpr size_t kStdinLargeBuffer = 1 << 20;
unsigned char g_stdin_buf[kStdinBuffer + IN_PAD];

// Eight bytes' flags (the high bit of each byte) gathered into 8 bits.
inline uint64_t gather_high_bits(uint64_t m) { return ((m >> 7) * 0x0102040810204080ull) >> 56; }

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHigh = 0x8080808080808080ull;

// High bit of each byte that equals c.
inline uint64_t bytes_equal(uint64_t w, unsigned char c) {
  uint64_t x = w ^ (kOnes * c);
  return ~(((x & ~kHigh) + ~kHigh) | x) & kHigh;
}

// High bit of each byte in [lo, hi] (both below 128).
inline uint64_t bytes_between(uint64_t w, unsigned char lo, unsigned char hi) {
  uint64_t low7 = w | kHigh;
  uint64_t at_least = (low7 - kOnes * lo) & kHigh;
  uint64_t below = ~(low7 - kOnes * (hi + 1)) & kHigh;
  return at_least & below & ~w;
}

}  // namespace

in_classes_t in_classify_portable(const unsigned char* p) {
  in_classes_t c = {0, 0, 0, 0};
  for (int i = 0; i < 8; ++i) {
    uint64_t w;
    memcpy(&w, p + 8 * i, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    w = __builtin_bswap64(w);
#endif
    c.digit |= gather_high_bits(bytes_between(w, '0', '9')) << (8 * i);
    c.space |= gather_high_bits(bytes_equal(w, ' ') | bytes_between(w, '\t', '\r')) << (8 * i);
    const uint64_t minus = bytes_equal(w, '-');
    c.sign |= gather_high_bits(bytes_equal(w, '+') | minus) << (8 * i);
    c.minus |= gather_high_bits(minus) << (8 * i);
  }
  return c;
}

in_classes_t in_classify(const unsigned char* p) {
#if defined(__SSE2__)
  in_classes_t c = {0, 0, 0, 0};
  const __m128i nine = _mm_set1_epi8(9), four = _mm_set1_epi8(4);
  for (int i = 0; i < 4; ++i) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    __m128i d = _mm_sub_epi8(x, _mm_set1_epi8('0'));
    __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(d, nine), d);
    __m128i t = _mm_sub_epi8(x, _mm_set1_epi8('\t'));
    __m128i space = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(t, four), t),
                                 _mm_cmpeq_epi8(x, _mm_set1_epi8(' ')));
    __m128i minus = _mm_cmpeq_epi8(x, _mm_set1_epi8('-'));
    __m128i sign = _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('+')), minus);
    c.digit |= uint64_t(uint16_t(_mm_movemask_epi8(digit))) << (16 * i);
    c.space |= uint64_t(uint16_t(_mm_movemask_epi8(space))) << (16 * i);
    c.sign |= uint64_t(uint16_t(_mm_movemask_epi8(sign))) << (16 * i);
    c.minus |= uint64_t(uint16_t(_mm_movemask_epi8(minus))) << (16 * i);
  }
  return c;
#else
  return in_classify_portable(p);
#endif
}

// Works on 64 bytes at a time. In such a block every maximal run of digits
// is one number, negative when a '-' stands right before it, as long as
// nothing but white space and signs stands between the runs and every sign
// is followed by a digit. The block is cut at the first byte that breaks
// this, and at the end of the buffered data; a run is taken only if the
// byte after it lies before the cut, so that the number is known complete.
size_t in_scan_ints(input_t& in, int32_t* out, size_t room) {
  size_t count = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  while (room - count >= 32) {
    const unsigned char* p = in.buf + in.pos;
    const size_t valid = in.end - in.pos < 64 ? in.end - in.pos : 64;
    const in_classes_t c = in_classify(p);
    const uint64_t other = ~(c.digit | c.space | c.sign);
    const uint64_t bad_sign = c.sign & ~(c.digit >> 1);
    uint64_t cut_mask = other | bad_sign;
    if (valid < 64) cut_mask |= ~uint64_t{0} << valid;
    const size_t cut = cut_mask ? static_cast<size_t>(__builtin_ctzll(cut_mask)) : 64;
    uint64_t starts = c.digit & ~(c.digit << 1);
    uint64_t ends = ~c.digit & (c.digit << 1);  // the byte after each run
    size_t taken_to = 0;
    while (starts && ends) {
      const size_t s = static_cast<size_t>(__builtin_ctzll(starts));
      const size_t e = static_cast<size_t>(__builtin_ctzll(ends));
      if (e > cut || e >= valid || e - s > 8) break;
      uint64_t w;
      memcpy(&w, p + s, 8);
      const uint32_t v = in_digits_value(w, static_cast<int>(e - s));
      // Negated without a branch (signs come at random): x ^ -1 + 1 = -x.
      const uint32_t neg = static_cast<uint32_t>(((c.minus << 1) >> s) & 1);
      out[count++] = static_cast<int32_t>((v ^ (0u - neg)) + neg);
      taken_to = e;
      starts &= starts - 1;
      ends &= ends - 1;
    }
    in.pos += taken_to;
    if (taken_to == 0 || cut < 64) break;
  }
#else
  (void)in;
  (void)out;
  (void)room;
#endif
  return count;
}

long read_stdin(void*, unsigned char* buf, size_t cap) {
  for (;;) {
    ssize_t n = read(0, buf, cap);
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) return -1;
  }
}

input_t& in_stdin() {
  // Constant-initialised: nothing runs before main.
  static input_t in = {read_stdin, nullptr, g_stdin_buf, kStdinBuffer, 0, 0, false,
                       kStdinLargeBuffer};
  return in;
}

void in_open(input_t& in, read_fn read, void* ctx, unsigned char* buf, size_t cap) {
  in.read = read;
  in.ctx = ctx;
  in.buf = buf;
  in.cap = cap;
  in.pos = in.end = 0;
  in.eof = false;
  buf[0] = 0;
}

bool in_refill(input_t& in) {
  if (in.end == in.cap && in.grow_to > in.cap) {
    // The block stays the input's until the process ends.
    if (void* large = mem_alloc(in.grow_to + IN_PAD)) {
      in.buf = static_cast<unsigned char*>(large);
      in.cap = in.grow_to;
    }
  }
  in.pos = in.end = 0;
  in.buf[0] = 0;
  if (in.eof) return false;
  long n = in.read(in.ctx, in.buf, in.cap);
  if (n <= 0) {
    in.eof = true;
    return false;
  }
  in.end = static_cast<size_t>(n);
  in.buf[in.end] = 0;  // sentinel: stops every scan loop at the end of the data
  return true;
}

// The general case: numbers that run past the end of the buffer, long
// numbers, failures. The buffer always ends with a 0 byte, which is neither
// white space nor a digit, so the scan loops run without bounds checks and
// only look at the buffer's end when they stop there.
bool in_scan_int_slow(input_t& in, int32_t& out) {
  for (;;) {
    while (in_is_space(in.buf[in.pos])) ++in.pos;
    if (in.pos < in.end) break;
    if (!in_refill(in)) return false;
  }
  bool neg = false;
  unsigned char c = in.buf[in.pos];
  if (c == '+' || c == '-') {
    neg = c == '-';
    ++in.pos;
    if (in.pos == in.end && !in_refill(in)) return false;
  }
  if (!in_is_digit(in.buf[in.pos])) return false;

  // Leading zeros add nothing; after them at most 19 digits fit in 64 bits.
  uint64_t v = 0;
  int digits = 0;
  for (;;) {
    const unsigned char* p = in.buf + in.pos;
    if (digits == 0)
      while (*p == '0') ++p;
    while (in_is_digit(*p)) {
      if (digits < 19) v = v * 10 + static_cast<unsigned>(*p - '0');
      digits += digits < 20;
      ++p;
    }
    in.pos = static_cast<size_t>(p - in.buf);
    if (in.pos < in.end || !in_refill(in)) break;
  }
  // More than 19 significant digits, or beyond the signed 64-bit range:
  // the value is clamped there, as the C library's conversion does.
  constexpr uint64_t kMax = 0x7fffffffffffffffull;
  uint64_t mag = digits > 19 ? kMax + 1 : v;
  uint64_t bits;
  if (neg)
    bits = mag > kMax ? kMax + 1 : 0 - mag;
  else
    bits = mag > kMax ? kMax : mag;
  out = static_cast<int32_t>(static_cast<uint32_t>(bits));
  return true;
}
