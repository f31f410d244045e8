#include "input.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// Large enough that a big instance costs few system calls, small enough to
// stay in the second-level cache. Static, so a tiny run pays no allocation.
constexpr size_t kStdinBuffer = 1 << 18;
unsigned char g_stdin_buf[kStdinBuffer + IN_PAD];

// The white space that "%d" passes over: space, \t, \n, \v, \f and \r.
inline bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool is_digit(unsigned char c) { return static_cast<unsigned char>(c - '0') < 10; }

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Reads a short number eight bytes at a time. Finds how many of the bytes
// at p are digits (the bytes after the first non-digit do not matter) and,
// for 1 to 7 digits, converts them with three multiplications, each of
// which combines neighbouring groups (digits to pairs, pairs to fours,
// fours to eight). Returns the digit count, 0 when the fast path does not
// apply (no digit, or eight or more).
inline int parse_short(const unsigned char* p, uint32_t& value) {
  uint64_t w;
  memcpy(&w, p, 8);
  uint64_t t = w ^ 0x3030303030303030ull;  // digits become 0 to 9
  uint64_t non_digit = ((t + 0x7676767676767676ull) | t) & 0x8080808080808080ull;
  if (non_digit == 0) return 0;
  int len = __builtin_ctzll(non_digit) >> 3;
  if (len == 0) return 0;
  uint64_t v = (w & 0x0f0f0f0f0f0f0f0full) << (64 - 8 * len);  // as if led by zeros
  v = v * 10 + (v >> 8);
  v = (((v & 0x000000ff000000ffull) * 0x000f424000000064ull) +
       (((v >> 16) & 0x000000ff000000ffull) * 0x0000271000000001ull)) >> 32;
  value = static_cast<uint32_t>(v);
  return len;
}
#else
inline int parse_short(const unsigned char*, uint32_t&) { return 0; }
#endif

}  // namespace

long read_stdin(void*, unsigned char* buf, size_t cap) {
  for (;;) {
    ssize_t n = read(0, buf, cap);
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) return -1;
  }
}

input_t& in_stdin() {
  // Constant-initialised: nothing runs before main.
  static input_t in = {read_stdin, nullptr, g_stdin_buf, kStdinBuffer, 0, 0, false};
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

// The buffer always ends with a 0 byte, which is neither white space nor a
// digit, so the scan loops run without bounds checks and only look at the
// buffer's end when they stop there.
bool in_scan_int(input_t& in, int32_t& out) {
  for (;;) {
    while (is_space(in.buf[in.pos])) ++in.pos;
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
  if (!is_digit(in.buf[in.pos])) return false;

  // Most numbers are short and lie wholly in the buffer, the character
  // after them included.
  uint32_t small;
  int len = parse_short(in.buf + in.pos, small);
  if (len > 0 && in.pos + static_cast<size_t>(len) < in.end) {
    in.pos += static_cast<size_t>(len);
    out = static_cast<int32_t>(neg ? 0u - small : small);
    return true;
  }

  // Leading zeros add nothing; after them at most 19 digits fit in 64 bits.
  uint64_t v = 0;
  int digits = 0;
  for (;;) {
    const unsigned char* p = in.buf + in.pos;
    if (digits == 0)
      while (*p == '0') ++p;
    while (is_digit(*p)) {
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
