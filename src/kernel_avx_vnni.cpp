// The blocked product of 8- and 16-bit operands with the 256-bit (VEX) dot
// products (this file is built with the matching instruction-set options
// and only called when the CPU has them): vpdpbusd for bytes, vpdpwssd for
// 16-bit pairs, both adding into 32-bit lanes with wrap-around.
#include <immintrin.h>

#include "cpu.h"
#include "kernel_blocking.h"
#include "kernel_dot_ops.h"
#include "kernel_vector.h"

namespace {

// The dot products are written out as instructions (VEX-encoded, so only
// registers 0-15): GCC 12 moves the accumulators of their intrinsics
// through spare registers and the stack on every step, at a third of the
// speed.
#define GENREF_DOT(insn, acc, b, a) \
  __asm__("%{vex%} " insn " %2, %1, %0" : "+x"(acc) : "x"(b), "x"(a))

struct ymm_regs_t {
  using vec_t = __m256i;
  static constexpr size_t kLanes = 8;
  static vec_t zero() { return _mm256_setzero_si256(); }
  static vec_t load(const uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  static void store(uint32_t* p, vec_t v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static vec_t add(vec_t x, vec_t y) { return _mm256_add_epi32(x, y); }
  static vec_t splat(uint32_t x) { return _mm256_set1_epi32(static_cast<int>(x)); }
  static vec_t dpbusd(vec_t acc, vec_t b, vec_t a) {
    GENREF_DOT("vpdpbusd", acc, b, a);
    return acc;
  }
  static vec_t dpwssd(vec_t acc, vec_t b, vec_t a) {
    GENREF_DOT("vpdpwssd", acc, b, a);
    return acc;
  }
};

constexpr kernel_blocks_t kBlocks8 = {6, 16, 512, 72, 2048, 4};
constexpr kernel_blocks_t kBlocks16 = {6, 16, 256, 72, 2048, 2};
using panels8 = vector_panels_t<dpbusd_op_t<ymm_regs_t>, kBlocks8>;
using panels16 = vector_panels_t<dpwssd_op_t<ymm_regs_t>, kBlocks16>;

bool runs_here() { return cpu_features().avx_vnni; }

}  // namespace

extern const kernel_variant_t kernel_avx_vnni8 =
    blocked_variant<panels8>("avx-vnni8", runs_here, mat_range_t::int8);
extern const kernel_variant_t kernel_avx_vnni16 =
    blocked_variant<panels16>("avx-vnni16", runs_here, mat_range_t::int16);
