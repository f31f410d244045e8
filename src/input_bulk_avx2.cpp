// The bulk number reader compiled for AVX2 (this file is built with the
// matching instruction-set options and only called when the CPU has them).
#include <immintrin.h>

#include "cpu.h"
#include "input_bulk.h"

namespace {

// The high bits of two 32-byte halves as one 64-bit mask.
inline uint64_t mask64(__m256i lo, __m256i hi) {
  return uint64_t(uint32_t(_mm256_movemask_epi8(lo))) |
         (uint64_t(uint32_t(_mm256_movemask_epi8(hi))) << 32);
}

in_classes_t classify(const unsigned char* p) {
  __m256i digit[2], space[2], sign[2], minus[2];
  const __m256i nine = _mm256_set1_epi8(9), four = _mm256_set1_epi8(4);
  for (int i = 0; i < 2; ++i) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * i));
    const __m256i d = _mm256_sub_epi8(x, _mm256_set1_epi8('0'));
    digit[i] = _mm256_cmpeq_epi8(_mm256_min_epu8(d, nine), d);
    const __m256i t = _mm256_sub_epi8(x, _mm256_set1_epi8('\t'));
    space[i] = _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(t, four), t),
                               _mm256_cmpeq_epi8(x, _mm256_set1_epi8(' ')));
    minus[i] = _mm256_cmpeq_epi8(x, _mm256_set1_epi8('-'));
    sign[i] = _mm256_or_si256(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('+')), minus[i]);
  }
  return {mask64(digit[0], digit[1]), mask64(space[0], space[1]), mask64(sign[0], sign[1]),
          mask64(minus[0], minus[1])};
}

bool runs_here() { return cpu_features().avx2 && cpu_features().bmi; }

}  // namespace

#include "input_bulk_impl.h"

extern const in_bulk_variant_t in_bulk_avx2 = {{"avx2", runs_here}, classify, scan};
