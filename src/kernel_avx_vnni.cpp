// The blocked product of 8- and 16-bit operands with the 256-bit (VEX) dot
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

// The dot products are written out as instructions (VEX-encoded, so only
// registers 0-15): GCC 12 moves the accumulators of their intrinsics
// through spare registers and the stack on every step, at a third of the
// speed.
#define GENREF_DOT(insn, acc, b, a) \
  __asm__("%{vex%} " insn " %2, %1, %0" : "+x"(acc) : "x"(b), "x"(a))

struct ymm_op {
  using vec_t = __m256i;
  static constexpr size_t kLanes = 8;
  static vec_t zero() { return _mm256_setzero_si256(); }
  static vec_t load(const uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  static void store(uint32_t* p, vec_t v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static vec_t add(vec_t x, vec_t y) { return _mm256_add_epi32(x, y); }
  static vec_t splat(uint32_t x) { return _mm256_set1_epi32(static_cast<int>(x)); }
};

// Unsigned bytes of b (packed plus 128) times signed bytes of a, corrected
// by 128 times a's row sums, as in the 512-bit variant.
struct dpbusd_op : ymm_op {
  static constexpr size_t kGroup = 4;
  static constexpr uint32_t kBOffset = 128;
  static vec_t dot(vec_t acc, vec_t b, uint32_t a) {
    GENREF_DOT("vpdpbusd", acc, b, splat(a));
    return acc;
  }
};

struct dpwssd_op : ymm_op {
  static constexpr size_t kGroup = 2;
  static constexpr uint32_t kBOffset = 0;
  static vec_t dot(vec_t acc, vec_t b, uint32_t a) {
    GENREF_DOT("vpdpwssd", acc, b, splat(a));
    return acc;
  }
};

constexpr kernel_blocks_t kBlocks8 = {6, 16, 512, 72, 2048, 4};
constexpr kernel_blocks_t kBlocks16 = {6, 16, 256, 72, 2048, 2};
using panels8 = vector_panels<dpbusd_op, kBlocks8>;
using panels16 = vector_panels<dpwssd_op, kBlocks16>;
}  // namespace

const kernel_variant_t kernel_avx_vnni8 = blocked_variant<panels8>("avx-vnni8", mat_range_t::int8);
const kernel_variant_t kernel_avx_vnni16 =
    blocked_variant<panels16>("avx-vnni16", mat_range_t::int16);
