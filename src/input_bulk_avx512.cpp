// The bulk number reader compiled for AVX-512 (this file is built with the
// matching instruction-set options and only called when the CPU has them):
// a whole window is one register, and every comparison gives its 64-bit
// mask directly. With the byte-permute and byte-compress instructions the
// numbers of a window are also converted eight at a time.
#include <immintrin.h>

#include "cpu.h"
#include "input_bulk.h"

namespace {

in_classes_t classify(const unsigned char* p) {
  const __m512i x = _mm512_loadu_si512(p);
  const uint64_t digit =
      _mm512_cmplt_epu8_mask(_mm512_sub_epi8(x, _mm512_set1_epi8('0')), _mm512_set1_epi8(10));
  const uint64_t space =
      _mm512_cmplt_epu8_mask(_mm512_sub_epi8(x, _mm512_set1_epi8('\t')), _mm512_set1_epi8(5)) |
      _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(' '));
  const uint64_t minus = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('-'));
  const uint64_t sign = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('+')) | minus;
  return {digit, space, sign, minus};
}

}  // namespace

#include "input_bulk_impl.h"

namespace {

// Byte patterns of the eight 8-byte lanes: the lane's number, the byte's
// place in the lane, and the digit counts from which that place holds a
// digit of a number that ends with the lane (in the last eight bytes of the
// number, and in the eight before them); the same for sixteen 4-byte lanes.
struct lane_patterns_t {
  alignas(64) unsigned char iota[64] = {}, lane[64] = {}, offset[64] = {}, need[64] = {},
                            need_high[64] = {}, weights[64] = {}, lane4[64] = {}, offset4[64] = {},
                            need4[64] = {};
  constexpr lane_patterns_t() {
    for (int i = 0; i < 64; ++i) {
      iota[i] = static_cast<unsigned char>(i);
      lane[i] = static_cast<unsigned char>(i / 8);
      offset[i] = static_cast<unsigned char>(i % 8 - 8);
      need[i] = static_cast<unsigned char>(8 - i % 8);
      need_high[i] = static_cast<unsigned char>(16 - i % 8);
      weights[i] = i % 2 ? 1 : 10;
      lane4[i] = static_cast<unsigned char>(i / 4);
      offset4[i] = static_cast<unsigned char>(i % 4 - 4);
      need4[i] = static_cast<unsigned char>(4 - i % 4);
    }
  }
};

constexpr lane_patterns_t kLanes{};

// The values of eight groups of eight digit values (one group per 64-bit
// lane, most significant first, leading ones zero): multiply-adds combine
// digits to pairs, pairs to fours, and one multiplication fours to eight.
inline __m512i eight_digit_values(__m512i digits) {
  __m512i v = _mm512_maddubs_epi16(digits, _mm512_load_si512(kLanes.weights));
  v = _mm512_madd_epi16(v, _mm512_set1_epi32(0x00010064));  // 100, 1
  return _mm512_add_epi64(_mm512_mul_epu32(v, _mm512_set1_epi64(10000)), _mm512_srli_epi64(v, 32));
}

// The numbers found in a window or a block, as byte vectors: where each
// one ends (the position of the byte after it) and its digit count, one
// number per byte; and bit i of `negative` for the sign of number i.
struct found_t {
  __m512i end_at, length;
  uint64_t negative;
};

// The n numbers of `found` (none longer than 8 digits, or 16 with kLong)
// converted eight at a time: each number's 8 bytes that end at its last
// digit (and with kLong the 8 before them) are fetched into a 64-bit lane,
// the bytes before its first digit zeroed, and turned into values.
// `fetch(at)` gives the bytes at the positions `at` (each a byte, relative
// to the window or block; a byte that lies before it may come out as
// anything, it is zeroed).
template <bool kLong, typename Fetch>
void convert_eights(Fetch fetch, const found_t& found, size_t n, int32_t* out) {
  const __m512i lane = _mm512_load_si512(kLanes.lane), offset = _mm512_load_si512(kLanes.offset);
  const __m512i zero = _mm512_set1_epi8('0');
  for (size_t i = 0; i < n; i += 8) {
    const __m512i number = _mm512_add_epi8(lane, _mm512_set1_epi8(static_cast<char>(i)));
    const __m512i at = _mm512_add_epi8(_mm512_permutexvar_epi8(number, found.end_at), offset);
    const __m512i len = _mm512_permutexvar_epi8(number, found.length);
    const __mmask64 low_digit = _mm512_cmpge_epu8_mask(len, _mm512_load_si512(kLanes.need));
    __m512i v = eight_digit_values(_mm512_maskz_sub_epi8(low_digit, fetch(at), zero));
    if (kLong) {
      const __mmask64 high_digit = _mm512_cmpge_epu8_mask(len, _mm512_load_si512(kLanes.need_high));
      const __m512i high_at = _mm512_sub_epi8(at, _mm512_set1_epi8(8));
      const __m512i high =
          eight_digit_values(_mm512_maskz_sub_epi8(high_digit, fetch(high_at), zero));
      v = _mm512_add_epi64(v, _mm512_mul_epu32(high, _mm512_set1_epi64(100000000)));
    }
    v = _mm512_mask_sub_epi64(v, static_cast<__mmask8>(found.negative >> i), _mm512_setzero_si512(),
                              v);
    const size_t count = n - i < 8 ? n - i : 8;
    _mm256_mask_storeu_epi32(out + i, static_cast<__mmask8>((1u << count) - 1),
                             _mm512_cvtepi64_epi32(v));
  }
}

// The same for numbers of at most 4 digits, sixteen at a time: a 32-bit
// lane holds the 4 bytes that end at a number's last digit, and two
// multiply-adds give its value. With kBoth the loop always makes the two
// rounds that a block's numbers can need (an idle round costs less than
// a mispredicted branch on how many rounds there are).
template <bool kBoth, typename Fetch>
void convert_fours(Fetch fetch, const found_t& found, size_t n, int32_t* out) {
  const __m512i lane = _mm512_load_si512(kLanes.lane4), offset = _mm512_load_si512(kLanes.offset4);
  const __m512i zero = _mm512_set1_epi8('0');
  const uint64_t stored = n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
  for (size_t i = 0; kBoth ? i == 0 || (i < 32 && n > 16) : i < n; i += 16) {
    const __m512i number = _mm512_add_epi8(lane, _mm512_set1_epi8(static_cast<char>(i)));
    const __m512i at = _mm512_add_epi8(_mm512_permutexvar_epi8(number, found.end_at), offset);
    const __m512i len = _mm512_permutexvar_epi8(number, found.length);
    const __mmask64 digit = _mm512_cmpge_epu8_mask(len, _mm512_load_si512(kLanes.need4));
    __m512i v = _mm512_maddubs_epi16(_mm512_maskz_sub_epi8(digit, fetch(at), zero),
                                     _mm512_load_si512(kLanes.weights));
    v = _mm512_madd_epi16(v, _mm512_set1_epi32(0x00010064));  // 100, 1
    v = _mm512_mask_sub_epi32(v, static_cast<__mmask16>(found.negative >> i),
                              _mm512_setzero_si512(), v);
    _mm512_mask_storeu_epi32(out + i, static_cast<__mmask16>(stored >> i), v);
  }
}

// The most digits that the numbers of a window may have.
enum class digits_t { kFour, kEight, kSixteen };

// The first n numbers of a window: the run starts and ends compressed into
// byte vectors of positions, the k-th start paired with the k-th end, and
// the digits fetched from the window's one register. Returns the end of
// the last.
template <digits_t kDigits>
size_t convert_window(const unsigned char* p, uint64_t starts, uint64_t ends, uint64_t minus,
                      size_t n, int32_t* out) {
  const __m512i window = _mm512_loadu_si512(p);
  const __m512i iota = _mm512_load_si512(kLanes.iota);
  const __m512i end_at = _mm512_maskz_compress_epi8(ends, iota);
  const found_t found = {end_at, _mm512_sub_epi8(end_at, _mm512_maskz_compress_epi8(starts, iota)),
                         _pext_u64((minus << 1) & starts, starts)};
  auto fetch = [window](__m512i at) { return _mm512_permutexvar_epi8(at, window); };
  if (kDigits == digits_t::kFour)
    convert_fours<false>(fetch, found, n, out);
  else
    convert_eights<kDigits == digits_t::kSixteen>(fetch, found, n, out);
  return static_cast<size_t>(__builtin_ctzll(_pdep_u64(uint64_t{1} << (n - 1), ends)));
}

// x shifted up by k bits, the top k bits of the mask before it (the
// previous block's) shifted in.
inline uint64_t shift_in(uint64_t x, uint64_t before, int k) {
  return (x << k) | (before >> (64 - k));
}

// A block's digits are fetched from the 8 bytes before it to the 56 after
// it (two registers); the byte after it (the 0 after the data at the
// latest) tells whether a sign at its end is followed by a digit.
static_assert(kInPadFront >= 8, "a block fetches from the 8 bytes before it");
static_assert(kInPadBack >= 56, "a block fetches up to 120 bytes after its start");

// The loop for long stretches of short numbers: fixed 64-byte blocks from
// the read position on, each number converted in the block that holds the
// byte after it (a number that ends the data is left to the window loop).
// Unlike the window loop, where each window starts at the end of the last
// number of the one before, no block waits for the one before it: only a
// few bits of its masks carry over (its last digits and minus sign, and its
// runs of 2, 4 and 5 digits). A block is taken while its 64 bytes lie in
// the data, each is white space, a sign followed by a digit, or a digit of
// a run of at most 8 digits, and the room holds 32 more numbers (at most
// that many end in a block). Returns how many it stored and leaves the read
// position after the last; the window loop goes on from there.
size_t scan_blocks(input_t& in, int32_t* out, size_t room) {
  const unsigned char* const buf = in.buf;
  const size_t end = in.end;
  const __m512i iota = _mm512_load_si512(kLanes.iota);
  size_t b = in.pos, count = 0, taken = in.pos;
  uint64_t digit_before = 0, minus_before = 0, two_before = 0, four_before = 0, five_before = 0;
  while (b + 64 <= end && count + 32 <= room) {
    const unsigned char* p = buf + b;
    const in_classes_t c = classify(p);
    const uint64_t digit = c.digit;
    const uint64_t next_digit = in_is_digit(p[64]);
    const uint64_t two = digit & shift_in(digit, digit_before, 1);  // bytes i-1..i are digits
    const uint64_t four = two & shift_in(two, two_before, 2);       // i-3..i
    const uint64_t nine = four & shift_in(four, four_before, 4) & shift_in(digit, digit_before, 8);
    const uint64_t stray =
        ~(digit | c.space | c.sign) | (c.sign & ~((digit >> 1) | next_digit << 63));
    if ((stray | nine) != 0) break;
    // Numbers of 5 or more digits, seen at their fifth digit and after; a
    // number that ends here has its last digit here or last in the block
    // before.
    const uint64_t five = four & shift_in(digit, digit_before, 4);
    const bool over_four = (five | five_before >> 63) != 0;
    const uint64_t ends = ~digit & shift_in(digit, digit_before, 1);
    const uint64_t starts = digit & ~shift_in(digit, digit_before, 1);
    // A number whose first digits ended the block before pairs with the
    // first end; its start lies `carried` bytes before this block. It is
    // entered as a start at byte 0 (never a start of its own then), and
    // `carried` added to its length. Without a branch: whether there is
    // one follows the text.
    const int carried = __builtin_clzll(~digit_before);
    const uint64_t has_carried = carried != 0;
    const uint64_t paired = starts | has_carried;
    const uint64_t carried_negative = (minus_before >> (63 - carried)) & has_carried;
    const __m512i end_at = _mm512_maskz_compress_epi8(ends, iota);
    const __m512i length = _mm512_sub_epi8(end_at, _mm512_maskz_compress_epi8(paired, iota));
    const found_t found = {
        end_at,
        _mm512_mask_add_epi8(length, 1, length, _mm512_set1_epi8(static_cast<char>(carried))),
        _pext_u64(paired & shift_in(c.minus, minus_before, 1), paired) | carried_negative};
    const size_t n = static_cast<size_t>(__builtin_popcountll(ends));
    const __m512i low = _mm512_loadu_si512(p - 8), high = _mm512_loadu_si512(p + 56);
    auto fetch = [low, high](__m512i at) {
      return _mm512_permutex2var_epi8(low, _mm512_add_epi8(at, _mm512_set1_epi8(8)), high);
    };
    if (over_four)
      convert_eights<false>(fetch, found, n, out + count);
    else
      convert_fours<true>(fetch, found, n, out + count);
    if (ends) taken = b + 63 - static_cast<size_t>(__builtin_clzll(ends));
    count += n;
    digit_before = digit;
    minus_before = c.minus;
    two_before = two;
    four_before = four;
    five_before = five;
    b += 64;
  }
  in.pos = taken;
  return count;
}

size_t scan_vectors(input_t& in, int32_t* out, size_t room) {
  const size_t blocks = scan_blocks(in, out, room);
  return blocks + scan_with(in, out + blocks, room - blocks, convert_window<digits_t::kFour>,
                            convert_window<digits_t::kEight>, convert_window<digits_t::kSixteen>);
}

bool runs_avx512() { return cpu_features().avx512_bw && cpu_features().bmi; }

bool runs_avx512_vbmi() { return cpu_features().avx512_bytes; }

}  // namespace

extern const in_bulk_variant_t in_bulk_avx512 = {{"avx512", runs_avx512}, classify, scan};
extern const in_bulk_variant_t in_bulk_avx512_vbmi = {
    {"avx512vbmi", runs_avx512_vbmi}, classify, scan_vectors};
