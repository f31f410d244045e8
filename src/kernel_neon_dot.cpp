// The blocked product of 8-bit operands with the arm64 dot product (sdot:
// four signed bytes times four signed bytes added into each 32-bit lane,
// with wrap-around). This file is built with the dot-product extension and
// only called when the CPU reports it.
#include <arm_neon.h>

#include "cpu.h"
#include "kernel_blocking.h"
#include "kernel_vector.h"

namespace {

struct sdot_op_t {
  using vec_t = int32x4_t;
  static constexpr size_t kLanes = 4;
  static constexpr size_t kGroup = 4;
  static constexpr uint32_t kBOffset = 0;
  static vec_t zero() { return vdupq_n_s32(0); }
  static vec_t load(const uint32_t* p) { return vreinterpretq_s32_u32(vld1q_u32(p)); }
  static void store(uint32_t* p, vec_t v) { vst1q_u32(p, vreinterpretq_u32_s32(v)); }
  static vec_t add(vec_t x, vec_t y) { return vaddq_s32(x, y); }
  static vec_t splat(uint32_t x) { return vreinterpretq_s32_u32(vdupq_n_u32(x)); }
  static vec_t dot(vec_t acc, vec_t b, uint32_t a) {
    return vdotq_s32(acc, vreinterpretq_s8_s32(b), vreinterpretq_s8_s32(splat(a)));
  }
};

constexpr kernel_blocks_t kBlocks = {6, 16, 512, 72, 2048, 4};
using panels = vector_panels_t<sdot_op_t, kBlocks>;

bool runs_here() { return cpu_features().neon_dot; }
}  // namespace

extern const kernel_variant_t kernel_neon_dot8 =
    blocked_variant<panels>("neon-dot8", runs_here, mat_range_t::int8);
