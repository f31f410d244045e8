// The bulk number writer compiled for AVX-512 with the byte-permute and
// byte-compress instructions (this file is built with the matching
// instruction-set options and only called when the CPU has them).
//
// Eight numbers at a time, one per 64-bit lane: the magnitude is split
// into its top two and low eight decimal digits by multiplications with
// reciprocals, the low eight into digit bytes by halving the groups three
// times (4+4, 2+2, 1+1), and the digit count comes from the bit length.
// Each number then gets a 16-byte slot: sign, ten digits, blank; a mask
// keeps the sign of a negative number, the digits from the first
// significant one and the blank, and one compress instruction packs four
// slots' kept bytes together. Sixteen numbers that all have at most four
// digits go together, one per 32-bit lane, in 8-byte slots (the common
// case of sums of small matrices: 2.4 times as fast).
#include <immintrin.h>

#include <initializer_list>

#include "cpu.h"
#include "output_bulk.h"

namespace {

// Bytes of a slot: 0 the sign, 1 and 2 the top digits, 3 to 10 the low
// eight, 11 the blank.
constexpr int kSlotBytes = 16;
constexpr int kBlankAt = 11;
static_assert(4 * kSlotBytes == 64, "four slots fill a register");
static_assert(kOutBulkSlack >= 64, "a compressed register is stored whole");

struct slot_patterns_t {
  alignas(64) unsigned char low[64] = {}, high[64] = {}, fixed[64] = {};
  constexpr slot_patterns_t() {
    for (int i = 0; i < 64; ++i) {
      const int slot = i / kSlotBytes, b = i % kSlotBytes;
      // Index into (digit bytes, top bytes): digits of number n at 8n + j,
      // top digits at 64 + 8n + j.
      for (int half = 0; half < 2; ++half) {
        const int number = slot + 4 * half;
        int from = 0;
        if (b == 1 || b == 2) from = 64 + 8 * number + (b - 1);
        if (b >= 3 && b <= 10) from = 8 * number + (b - 3);
        (half ? high : low)[i] = static_cast<unsigned char>(from);
      }
      fixed[i] = static_cast<unsigned char>(b == 0 ? '-' : b == kBlankAt ? ' ' : 0);
    }
  }
};

inline __m512i set64(uint64_t x) { return _mm512_set1_epi64(static_cast<long long>(x)); }

// Each 16-bit word w below 100 as the bytes w / 10, w % 10.
inline __m512i word_digits(__m512i w) {
  const __m512i tens = _mm512_mulhi_epu16(w, _mm512_set1_epi16(6554));
  const __m512i ones = _mm512_sub_epi16(w, _mm512_mullo_epi16(tens, _mm512_set1_epi16(10)));
  return _mm512_or_si512(tens, _mm512_slli_epi16(ones, 8));
}

// Writes the kept bytes of two registers of slots, with the fixed bytes
// (sign, blank) of `fixed` in place: byte i of slots[h] is kept where bit
// i of the h-th 64-bit half of `keep` is set. Returns the end.
char* write_kept(char* w, __m128i keep, const unsigned char* fixed, const __m512i (&slots)[2]) {
  const __mmask64 masks[2] = {static_cast<__mmask64>(_mm_cvtsi128_si64(keep)),
                              static_cast<__mmask64>(_mm_extract_epi64(keep, 1))};
  const __m512i fixed_bytes = _mm512_load_si512(fixed);
  const __mmask64 fixed_at = _mm512_test_epi8_mask(fixed_bytes, fixed_bytes);
  for (int half = 0; half < 2; ++half) {
    const __m512i kept = _mm512_mask_blend_epi8(fixed_at, slots[half], fixed_bytes);
    _mm512_storeu_si512(w, _mm512_maskz_compress_epi8(masks[half], kept));
    w += __builtin_popcountll(masks[half]);
  }
  return w;
}

// With kTop the magnitudes may have ten digits, else at most eight (the
// top two digits are then 0 and not worked out).
template <bool kTop>
char* format8(char* w, __mmask8 negative, __m512i u, const slot_patterns_t& k) {
  // top = u / 10^8 (exact below 2^32), low = u % 10^8
  const __m512i top =
      kTop ? _mm512_srli_epi64(_mm512_mul_epu32(u, set64(1441151881)), 57) : _mm512_setzero_si512();
  const __m512i low = kTop ? _mm512_sub_epi64(u, _mm512_mul_epu32(top, set64(100000000))) : u;
  // low as the 32-bit halves low / 10^4, low % 10^4, then 16-bit quarters
  const __m512i a = _mm512_srli_epi64(_mm512_mul_epu32(low, set64(109951163)), 40);
  const __m512i b = _mm512_sub_epi64(low, _mm512_mul_epu32(a, set64(10000)));
  const __m512i halves = _mm512_or_si512(a, _mm512_slli_epi64(b, 32));
  const __m512i hundreds =
      _mm512_srli_epi16(_mm512_mulhi_epu16(halves, _mm512_set1_epi16(5243)), 3);
  const __m512i rest =
      _mm512_sub_epi16(halves, _mm512_mullo_epi16(hundreds, _mm512_set1_epi16(100)));
  const __m512i digits = word_digits(_mm512_or_si512(hundreds, _mm512_slli_epi32(rest, 16)));
  const __m512i tops = kTop ? word_digits(top) : _mm512_setzero_si512();
  // The digit count: the bit length times log10(2) gives it or one less.
  const __m512i u1 = _mm512_or_si512(u, set64(1));  // 0 has one digit, as 1 has
  const __m512i bits = _mm512_sub_epi64(set64(64), _mm512_lzcnt_epi64(u1));
  const __m512i guess = _mm512_srli_epi64(_mm512_mul_epu32(bits, set64(1233)), 12);
  const __m512i pow_low = _mm512_set_epi64(10000000, 1000000, 100000, 10000, 1000, 100, 10, 1);
  const __m512i pow_high = _mm512_set_epi64(0, 0, 0, 0, 0, 0, 1000000000, 100000000);
  const __m512i power = _mm512_permutex2var_epi64(pow_low, guess, pow_high);
  const __m512i count =
      _mm512_mask_add_epi64(guess, _mm512_cmpge_epu64_mask(u1, power), guess, set64(1));
  // Kept bytes of each slot: the digits from byte 11 - count to 10, the
  // blank, and the sign of a negative number.
  __m512i keep = _mm512_and_si512(
      _mm512_sllv_epi64(set64(0xffff), _mm512_sub_epi64(set64(11), count)), set64(0x07fe));
  keep = _mm512_or_si512(keep, set64(1u << kBlankAt));
  keep = _mm512_mask_or_epi64(keep, negative, keep, set64(1));
  const __m512i zero_digit = _mm512_set1_epi8('0');
  const __m512i slots[2] = {
      _mm512_add_epi8(_mm512_permutex2var_epi8(digits, _mm512_load_si512(k.low), tops), zero_digit),
      _mm512_add_epi8(_mm512_permutex2var_epi8(digits, _mm512_load_si512(k.high), tops),
                      zero_digit)};
  return write_kept(w, _mm512_cvtepi64_epi16(keep), k.fixed, slots);
}

// Eight numbers: their magnitudes checked for ten digits once, for the
// shorter work where none has more than eight.
char* format8(char* w, __m256i values, const slot_patterns_t& k) {
  const __m512i v = _mm512_cvtepi32_epi64(values);
  const __mmask8 negative = _mm512_cmplt_epi64_mask(v, _mm512_setzero_si512());
  const __m512i u = _mm512_abs_epi64(v);
  if (_mm512_cmpge_epu64_mask(u, set64(100000000))) return format8<true>(w, negative, u, k);
  return format8<false>(w, negative, u, k);
}

// Sixteen numbers of at most four digits, one per 32-bit lane: the
// magnitude split into two 2-digit halves and those into digit bytes, so
// that a lane holds the four digits; each number then gets an 8-byte slot
// (sign, four digits, blank) and a mask keeps the sign of a negative one,
// the digits from the first significant one and the blank, eight slots
// to a register and one compress instruction each.
struct short_patterns_t {
  alignas(64) unsigned char spread[2][64] = {}, fixed[64] = {};
  constexpr short_patterns_t() {
    for (int i = 0; i < 64; ++i) {
      const int slot = i / 8, b = i % 8;
      for (int half = 0; half < 2; ++half)
        spread[half][i] =
            static_cast<unsigned char>(b >= 1 && b <= 4 ? 4 * (8 * half + slot) + b - 1 : 0);
      fixed[i] = static_cast<unsigned char>(b == 0 ? '-' : b == 5 ? ' ' : 0);
    }
  }
};

char* format16_short(char* w, __m512i x, const short_patterns_t& k) {
  const __mmask16 negative = _mm512_cmplt_epi32_mask(x, _mm512_setzero_si512());
  const __m512i u = _mm512_abs_epi32(x);  // below 10^4: the high word of each lane is 0
  const __m512i hundreds = _mm512_srli_epi16(_mm512_mulhi_epu16(u, _mm512_set1_epi16(5243)), 3);
  const __m512i rest = _mm512_sub_epi16(u, _mm512_mullo_epi16(hundreds, _mm512_set1_epi16(100)));
  const __m512i digits = _mm512_add_epi8(
      word_digits(_mm512_or_si512(hundreds, _mm512_slli_epi32(rest, 16))), _mm512_set1_epi8('0'));
  // The digit count, 1 to 4, and the kept bytes of each slot: the sign
  // (byte 0) of a negative number, the digits (bytes 1 to 4) from byte
  // 5 - count on, and the blank (byte 5).
  const __m512i one = _mm512_set1_epi32(1);
  __m512i count = one;
  for (int power : {10, 100, 1000})
    count = _mm512_mask_add_epi32(count, _mm512_cmpge_epi32_mask(u, _mm512_set1_epi32(power)),
                                  count, one);
  __m512i keep = _mm512_and_si512(
      _mm512_sllv_epi32(_mm512_set1_epi32(0x1e), _mm512_sub_epi32(_mm512_set1_epi32(4), count)),
      _mm512_set1_epi32(0x1e));
  keep = _mm512_or_si512(keep, _mm512_set1_epi32(0x20));
  keep = _mm512_mask_or_epi32(keep, negative, keep, one);
  const __m512i slots[2] = {_mm512_permutexvar_epi8(_mm512_load_si512(k.spread[0]), digits),
                            _mm512_permutexvar_epi8(_mm512_load_si512(k.spread[1]), digits)};
  return write_kept(w, _mm512_cvtepi32_epi8(keep), k.fixed, slots);
}

char* format_vectors(char* w, const int32_t* v, size_t n) {
  static constexpr slot_patterns_t k{};
  static constexpr short_patterns_t short_k{};
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m512i x = _mm512_loadu_si512(v + i);
    const __m512i u = _mm512_abs_epi32(x);  // the most negative number's is 2^31, unsigned
    if (!_mm512_cmpge_epu32_mask(u, _mm512_set1_epi32(10000))) {
      w = format16_short(w, x, short_k);
      continue;
    }
    // Two halves of eight, ten digits or eight at the most for both.
    const __mmask16 negative = _mm512_cmplt_epi32_mask(x, _mm512_setzero_si512());
    const __m512i low = _mm512_cvtepu32_epi64(_mm512_castsi512_si256(u));
    const __m512i high = _mm512_cvtepu32_epi64(_mm512_extracti64x4_epi64(u, 1));
    if (_mm512_cmpge_epu32_mask(u, _mm512_set1_epi32(100000000))) {
      w = format8<true>(w, static_cast<__mmask8>(negative), low, k);
      w = format8<true>(w, static_cast<__mmask8>(negative >> 8), high, k);
    } else {
      w = format8<false>(w, static_cast<__mmask8>(negative), low, k);
      w = format8<false>(w, static_cast<__mmask8>(negative >> 8), high, k);
    }
  }
  for (; i + 8 <= n; i += 8)
    w = format8(w, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + i)), k);
  for (; i < n; ++i) {
    w = format_int(w, v[i]);
    *w++ = ' ';
  }
  return w;
}

bool runs_here() { return cpu_features().avx512_bytes; }

}  // namespace

extern const out_bulk_variant_t out_bulk_avx512_vbmi = {{"avx512vbmi", runs_here}, format_vectors};
