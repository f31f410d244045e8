// The blocked product for full 32-bit operands with AVX-512 (this file is
// built with the matching instruction-set options and only called when
// the CPU has them).
#include "cpu.h"
#include "kernel_blocking.h"
#include "kernel_vector.h"

namespace {
typedef uint32_t vec_t __attribute__((vector_size(64)));
constexpr kernel_blocks_t kBlocks = {8, 32, 256, 96, 2048, 1};
using panels = vector_panels_t<mul32_op_t<vec_t>, kBlocks>;

bool runs_here() { return cpu_features().avx512; }
}  // namespace

extern const kernel_variant_t kernel_avx512 =
    blocked_variant<panels>("avx512", runs_here, mat_range_t::int32);
