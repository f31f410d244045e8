#include "input_bulk.h"

#if defined(GENREF_X86)
#include <emmintrin.h>
#endif
#if defined(__aarch64__) && defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace {

bool always() { return true; }

namespace portable {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHigh = 0x8080808080808080ull;

// Eight bytes' flags (the high bit of each byte) gathered into 8 bits.
inline uint64_t gather_high_bits(uint64_t m) { return ((m >> 7) * 0x0102040810204080ull) >> 56; }

// High bit of each byte that equals c.
inline uint64_t bytes_equal(uint64_t w, unsigned char c) {
  const uint64_t x = w ^ (kOnes * c);
  return ~(((x & ~kHigh) + ~kHigh) | x) & kHigh;
}

// High bit of each byte in [lo, hi] (both below 128).
inline uint64_t bytes_between(uint64_t w, unsigned char lo, unsigned char hi) {
  const uint64_t low7 = w | kHigh;
  const uint64_t at_least = (low7 - kOnes * lo) & kHigh;
  const uint64_t below = ~(low7 - kOnes * (hi + 1)) & kHigh;
  return at_least & below & ~w;
}

// Eight bytes at a time in a 64-bit word.
in_classes_t classify(const unsigned char* p) {
  in_classes_t c = {0, 0, 0, 0};
  for (int i = 0; i < 8; ++i) {
    const uint64_t w = in_load8(p + 8 * i);
    c.digit |= gather_high_bits(bytes_between(w, '0', '9')) << (8 * i);
    c.space |= gather_high_bits(bytes_equal(w, ' ') | bytes_between(w, '\t', '\r')) << (8 * i);
    const uint64_t minus = bytes_equal(w, '-');
    c.sign |= gather_high_bits(bytes_equal(w, '+') | minus) << (8 * i);
    c.minus |= gather_high_bits(minus) << (8 * i);
  }
  return c;
}

#include "input_bulk_impl.h"

}  // namespace portable

#if defined(GENREF_X86)
namespace sse2 {

in_classes_t classify(const unsigned char* p) {
  in_classes_t c = {0, 0, 0, 0};
  const __m128i nine = _mm_set1_epi8(9), four = _mm_set1_epi8(4);
  for (int i = 0; i < 4; ++i) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8('0'));
    const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(d, nine), d);
    const __m128i t = _mm_sub_epi8(x, _mm_set1_epi8('\t'));
    const __m128i space = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(t, four), t),
                                       _mm_cmpeq_epi8(x, _mm_set1_epi8(' ')));
    const __m128i minus = _mm_cmpeq_epi8(x, _mm_set1_epi8('-'));
    const __m128i sign = _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('+')), minus);
    c.digit |= uint64_t(uint16_t(_mm_movemask_epi8(digit))) << (16 * i);
    c.space |= uint64_t(uint16_t(_mm_movemask_epi8(space))) << (16 * i);
    c.sign |= uint64_t(uint16_t(_mm_movemask_epi8(sign))) << (16 * i);
    c.minus |= uint64_t(uint16_t(_mm_movemask_epi8(minus))) << (16 * i);
  }
  return c;
}

#include "input_bulk_impl.h"

}  // namespace sse2
#endif

#if defined(__aarch64__) && defined(__ARM_NEON)
namespace neon {

// The high bits of four 16-byte comparison results as one 64-bit mask:
// each byte keeps its own bit of a byte-wide weight, then pairwise
// additions fold the bytes together.
inline uint64_t movemask64(uint8x16_t a, uint8x16_t b, uint8x16_t c, uint8x16_t d) {
  const uint8x16_t weight = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  uint8x16_t s0 = vpaddq_u8(vandq_u8(a, weight), vandq_u8(b, weight));
  uint8x16_t s1 = vpaddq_u8(vandq_u8(c, weight), vandq_u8(d, weight));
  s0 = vpaddq_u8(s0, s1);
  s0 = vpaddq_u8(s0, s0);
  return vgetq_lane_u64(vreinterpretq_u64_u8(s0), 0);
}

in_classes_t classify(const unsigned char* p) {
  uint8x16_t digit[4], space[4], sign[4], minus[4];
  for (int i = 0; i < 4; ++i) {
    const uint8x16_t x = vld1q_u8(p + 16 * i);
    digit[i] = vcleq_u8(vsubq_u8(x, vdupq_n_u8('0')), vdupq_n_u8(9));
    space[i] = vorrq_u8(vcleq_u8(vsubq_u8(x, vdupq_n_u8('\t')), vdupq_n_u8(4)),
                        vceqq_u8(x, vdupq_n_u8(' ')));
    minus[i] = vceqq_u8(x, vdupq_n_u8('-'));
    sign[i] = vorrq_u8(vceqq_u8(x, vdupq_n_u8('+')), minus[i]);
  }
  return {movemask64(digit[0], digit[1], digit[2], digit[3]),
          movemask64(space[0], space[1], space[2], space[3]),
          movemask64(sign[0], sign[1], sign[2], sign[3]),
          movemask64(minus[0], minus[1], minus[2], minus[3])};
}

#include "input_bulk_impl.h"

}  // namespace neon
#endif

}  // namespace

const in_bulk_variant_t in_bulk_portable = {"portable", always, portable::classify, portable::scan};
#if defined(GENREF_X86)
const in_bulk_variant_t in_bulk_sse2 = {"sse2", always, sse2::classify, sse2::scan};
#endif
#if defined(__aarch64__) && defined(__ARM_NEON)
const in_bulk_variant_t in_bulk_neon = {"neon", always, neon::classify, neon::scan};
#endif

const in_bulk_variant_t* const in_bulk_variants[] = {
    &in_bulk_portable,
#if defined(GENREF_X86)
    &in_bulk_sse2,
    &in_bulk_avx2,
    &in_bulk_avx512,
    &in_bulk_avx512_vbmi,
#endif
#if defined(__aarch64__) && defined(__ARM_NEON)
    &in_bulk_neon,
#endif
};
const size_t in_bulk_variant_count = sizeof in_bulk_variants / sizeof *in_bulk_variants;

namespace {
const in_bulk_variant_t* g_chosen = nullptr;
size_t (*g_scan)(input_t&, int32_t*, size_t) = nullptr;
}  // namespace

const in_bulk_variant_t& in_bulk_chosen() {
  if (!g_chosen) {
    for (const in_bulk_variant_t* v : in_bulk_variants)
      if (v->runs_here()) g_chosen = v;
    g_scan = g_chosen->scan;
  }
  return *g_chosen;
}

size_t in_scan_ints(input_t& in, int32_t* out, size_t room) {
  if (!g_scan) in_bulk_chosen();
  return g_scan(in, out, room);
}
