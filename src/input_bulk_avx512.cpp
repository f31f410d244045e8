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
// number, and in the eight before them).
struct lane_patterns_t {
  alignas(64) unsigned char iota[64] = {}, lane[64] = {}, offset[64] = {}, need[64] = {},
                            need_high[64] = {}, weights[64] = {};
  constexpr lane_patterns_t() {
    for (int i = 0; i < 64; ++i) {
      iota[i] = static_cast<unsigned char>(i);
      lane[i] = static_cast<unsigned char>(i / 8);
      offset[i] = static_cast<unsigned char>(i % 8 - 8);
      need[i] = static_cast<unsigned char>(8 - i % 8);
      need_high[i] = static_cast<unsigned char>(16 - i % 8);
      weights[i] = i % 2 ? 1 : 10;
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

// Converts the n numbers of a window (none longer than 8 digits, or 16
// with kLong) eight at a time. The run starts and ends are compressed into
// byte vectors of positions; each number's 8 bytes that end at its last
// digit (and with kLong the 8 before them) are permuted into a 64-bit
// lane, the bytes before its first digit zeroed, and turned into values.
template <bool kLong>
size_t convert_vectors(const unsigned char* p, uint64_t starts, uint64_t ends, uint64_t minus,
                       size_t n, int32_t* out) {
  const __m512i window = _mm512_loadu_si512(p);
  const __m512i iota = _mm512_load_si512(kLanes.iota);
  const __m512i end_at = _mm512_maskz_compress_epi8(ends, iota);
  const __m512i length = _mm512_sub_epi8(end_at, _mm512_maskz_compress_epi8(starts, iota));
  const uint64_t negative = _pext_u64((minus << 1) & starts, starts);  // bit i: number i
  const __m512i lane = _mm512_load_si512(kLanes.lane), offset = _mm512_load_si512(kLanes.offset);
  const __m512i zero = _mm512_set1_epi8('0');
  for (size_t i = 0; i < n; i += 8) {
    const __m512i number = _mm512_add_epi8(lane, _mm512_set1_epi8(static_cast<char>(i)));
    const __m512i at = _mm512_add_epi8(_mm512_permutexvar_epi8(number, end_at), offset);
    const __m512i len = _mm512_permutexvar_epi8(number, length);
    const __mmask64 low_digit = _mm512_cmpge_epu8_mask(len, _mm512_load_si512(kLanes.need));
    __m512i v = eight_digit_values(
        _mm512_maskz_sub_epi8(low_digit, _mm512_permutexvar_epi8(at, window), zero));
    if (kLong) {
      const __mmask64 high_digit = _mm512_cmpge_epu8_mask(len, _mm512_load_si512(kLanes.need_high));
      const __m512i high_at = _mm512_sub_epi8(at, _mm512_set1_epi8(8));
      const __m512i high = eight_digit_values(
          _mm512_maskz_sub_epi8(high_digit, _mm512_permutexvar_epi8(high_at, window), zero));
      v = _mm512_add_epi64(v, _mm512_mul_epu32(high, _mm512_set1_epi64(100000000)));
    }
    v = _mm512_mask_sub_epi64(v, static_cast<__mmask8>(negative >> i), _mm512_setzero_si512(), v);
    const size_t count = n - i < 8 ? n - i : 8;
    _mm256_mask_storeu_epi32(out + i, static_cast<__mmask8>((1u << count) - 1),
                             _mm512_cvtepi64_epi32(v));
  }
  return static_cast<size_t>(__builtin_ctzll(_pdep_u64(uint64_t{1} << (n - 1), ends)));
}

size_t scan_vectors(input_t& in, int32_t* out, size_t room) {
  return scan_with(in, out, room, convert_vectors<false>, convert_vectors<true>);
}

bool runs_avx512() { return cpu_features().avx512_bw && cpu_features().bmi; }

bool runs_avx512_vbmi() { return cpu_features().avx512_bytes; }

}  // namespace

extern const in_bulk_variant_t in_bulk_avx512 = {{"avx512", runs_avx512}, classify, scan};
extern const in_bulk_variant_t in_bulk_avx512_vbmi = {
    {"avx512vbmi", runs_avx512_vbmi}, classify, scan_vectors};
