// The blocked product for full 32-bit operands on vectors of 16 bytes,
// which the compiler maps to SSE2 on x86-64 and to NEON on arm64: the
// plain variant, built for every target and run everywhere.
#include "kernel_blocking.h"
#include "kernel_vector.h"

namespace {
typedef uint32_t vec_t __attribute__((vector_size(16)));
constexpr kernel_blocks_t kBlocks = {6, 8, 256, 72, 2048, 1};
using panels = vector_panels_t<mul32_op_t<vec_t>, kBlocks>;
}  // namespace

extern const kernel_variant_t kernel_portable =
    blocked_variant<panels>("portable", variant_runs_everywhere, mat_range_t::int32);
