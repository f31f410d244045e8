// The bulk number reader on SSE2, which every x86-64 processor has: 16
// bytes at a time.
#include <emmintrin.h>

#include "input_bulk.h"

namespace {

in_classes_t classify(const unsigned char* p) {
  in_classes_t c = {0, 0, 0, 0};
  const __m128i nine = _mm_set1_epi8(9), four = _mm_set1_epi8(4);
  for (int i = 0; i < 4; ++i) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8('0'));
    // SSE2 compares bytes only as signed, so d <= 9 unsigned is tested as min(d, 9) == d. Bytes
    // below '0' wrap round and fail: '/' gives 255, whose minimum with 9 is 9.
    const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(d, nine), d);
    const __m128i t = _mm_sub_epi8(x, _mm_set1_epi8('\t'));
    // Tab to carriage return are 9 to 13, hence t <= 4; a blank gives t = 23 and needs its own
    // test.
    const __m128i space = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(t, four), t),
                                       _mm_cmpeq_epi8(x, _mm_set1_epi8(' ')));
    const __m128i minus = _mm_cmpeq_epi8(x, _mm_set1_epi8('-'));
    const __m128i sign = _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('+')), minus);
    // Widened before the shift, which reaches 48 and would overrun a 32-bit int.
    c.digit |= uint64_t(uint16_t(_mm_movemask_epi8(digit))) << (16 * i);
    c.space |= uint64_t(uint16_t(_mm_movemask_epi8(space))) << (16 * i);
    c.sign |= uint64_t(uint16_t(_mm_movemask_epi8(sign))) << (16 * i);
    c.minus |= uint64_t(uint16_t(_mm_movemask_epi8(minus))) << (16 * i);
  }
  return c;
}

}  // namespace

#include "input_bulk_impl.h"

extern const in_bulk_variant_t in_bulk_sse2 = {{"sse2", variant_runs_everywhere}, classify, scan};
