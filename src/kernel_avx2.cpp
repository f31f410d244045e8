// The blocked product compiled for AVX2 (this file is built with the
// matching instruction-set options and only called when the CPU has them).
#include <cstring>

#include "kernel_variants.h"

namespace {
#define KERNEL_VEC_BYTES 32
#define KERNEL_MR 6
#include "kernel_impl.h"
}  // namespace

const kernel_variant_t kernel_avx2 = {"avx2", kPackA, kPackB, multiply_blocked};
