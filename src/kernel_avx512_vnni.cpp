// The blocked product of 8- and 16-bit operands with the AVX-512 dot
// products (this file is built with the matching instruction-set options
// and only called when the CPU has them): vpdpbusd for bytes, vpdpwssd for
// 16-bit pairs, both adding into 32-bit lanes with wrap-around.
#include <immintrin.h>

#include "cpu.h"
#include "kernel_blocking.h"
#include "kernel_dot_ops.h"
#include "kernel_vector.h"

namespace {

// The dot products are written out as instructions: GCC 12 moves the
// accumulators of their intrinsics through spare registers and the stack
// on every step, at a third of the speed.
#define GENREF_DOT(insn, acc, b, a) __asm__(insn " %2, %1, %0" : "+v"(acc) : "v"(b), "v"(a))

struct zmm_regs_t {
  using vec_t = __m512i;
  static constexpr size_t kLanes = 16;
  static vec_t zero() { return _mm512_setzero_si512(); }
  static vec_t load(const uint32_t* p) { return _mm512_loadu_si512(p); }
  static void store(uint32_t* p, vec_t v) { _mm512_storeu_si512(p, v); }
  static vec_t add(vec_t x, vec_t y) { return _mm512_add_epi32(x, y); }
  static vec_t splat(uint32_t x) { return _mm512_set1_epi32(static_cast<int>(x)); }
  static vec_t dpbusd(vec_t acc, vec_t b, vec_t a) {
    GENREF_DOT("vpdpbusd", acc, b, a);
    return acc;
  }
  static vec_t dpwssd(vec_t acc, vec_t b, vec_t a) {
    GENREF_DOT("vpdpwssd", acc, b, a);
    return acc;
  }
};

constexpr kernel_blocks_t kBlocks8 = {12, 32, 1024, 96, 2048, 4};
constexpr kernel_blocks_t kBlocks16 = {8, 32, 256, 96, 2048, 2};
using panels8 = vector_panels_t<dpbusd_op_t<zmm_regs_t>, kBlocks8>;
using panels16 = vector_panels_t<dpwssd_op_t<zmm_regs_t>, kBlocks16>;

bool runs_here() { return cpu_features().avx512_vnni; }

}  // namespace

extern const kernel_variant_t kernel_avx512_vnni8 =
    blocked_variant<panels8>("avx512-vnni8", runs_here, mat_range_t::int8);
extern const kernel_variant_t kernel_avx512_vnni16 =
    blocked_variant<panels16>("avx512-vnni16", runs_here, mat_range_t::int16);
