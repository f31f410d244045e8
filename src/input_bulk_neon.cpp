// The bulk number reader on NEON, which every arm64 processor has: 16
// bytes at a time.
#include <arm_neon.h>

#include "input_bulk.h"

namespace {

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

}  // namespace

#include "input_bulk_impl.h"

extern const in_bulk_variant_t in_bulk_neon = {{"neon", variant_runs_everywhere}, classify, scan};
