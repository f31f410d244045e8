// The blocked product for full 32-bit operands on vectors of 16 bytes,
// which the compiler maps to SSE2 on x86-64 and to NEON on arm64.
#include <cassert>
#include <cstring>

#include "kernel_variants.h"

namespace {
#include "kernel_blocking.h"
#include "kernel_vector.h"

typedef uint32_t vec_t __attribute__((vector_size(16)));
constexpr kernel_blocks_t kBlocks = {6, 8, 256, 72, 2048, 1};
using panels = vector_panels<mul32_op<vec_t>, kBlocks>;
}  // namespace

const kernel_variant_t kernel_portable = blocked_variant<panels>("portable", mat_range_t::int32);
