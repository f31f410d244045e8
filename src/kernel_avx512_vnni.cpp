// The blocked product of 8- and 16-bit operands with the AVX-512 dot
// products (this file is built with the matching instruction-set options
// and only called when the CPU has them): vpdpbusd for bytes, vpdpwssd for
// 16-bit pairs, both adding into 32-bit lanes with wrap-around.
#include <immintrin.h>

#include <cassert>
#include <cstring>

#include "kernel_variants.h"

namespace {
#include "kernel_blocking.h"
#include "kernel_vector.h"

// The dot products are written out as instructions: GCC 12 moves the
// accumulators of their intrinsics through spare registers and the stack
// on every step, at a third of the speed.
#define GENREF_DOT(insn, acc, b, a) __asm__(insn " %2, %1, %0" : "+v"(acc) : "v"(b), "v"(a))

struct zmm_op {
  using vec_t = __m512i;
  static constexpr size_t kLanes = 16;
  static vec_t zero() { return _mm512_setzero_si512(); }
  static vec_t load(const uint32_t* p) { return _mm512_loadu_si512(p); }
  static void store(uint32_t* p, vec_t v) { _mm512_storeu_si512(p, v); }
  static vec_t add(vec_t x, vec_t y) { return _mm512_add_epi32(x, y); }
  static vec_t splat(uint32_t x) { return _mm512_set1_epi32(static_cast<int>(x)); }
};

// vpdpbusd multiplies unsigned bytes by signed ones: b is packed plus 128
// (so unsigned), and the broadcast a stays signed; subtracting 128 times
// a's row sums restores the signed product (the zero-point correction of
// quantised integer arithmetic).
struct dpbusd_op : zmm_op {
  static constexpr size_t kGroup = 4;
  static constexpr uint32_t kBOffset = 128;
  static vec_t dot(vec_t acc, vec_t b, uint32_t a) {
    GENREF_DOT("vpdpbusd", acc, b, splat(a));
    return acc;
  }
};

struct dpwssd_op : zmm_op {
  static constexpr size_t kGroup = 2;
  static constexpr uint32_t kBOffset = 0;
  static vec_t dot(vec_t acc, vec_t b, uint32_t a) {
    GENREF_DOT("vpdpwssd", acc, b, splat(a));
    return acc;
  }
};

constexpr kernel_blocks_t kBlocks8 = {12, 32, 512, 96, 2048, 4};
constexpr kernel_blocks_t kBlocks16 = {8, 32, 256, 96, 2048, 2};
using panels8 = vector_panels<dpbusd_op, kBlocks8>;
using panels16 = vector_panels<dpwssd_op, kBlocks16>;
}  // namespace

const kernel_variant_t kernel_avx512_vnni8 =
    blocked_variant<panels8>("avx512-vnni8", mat_range_t::int8);
const kernel_variant_t kernel_avx512_vnni16 =
    blocked_variant<panels16>("avx512-vnni16", mat_range_t::int16);
