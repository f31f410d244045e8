// The blocked product compiled for AVX-512 (this file is built with the
// matching instruction-set options and only called when the CPU has them).
#include <cstring>

#include "kernel_variants.h"

namespace {
#define KERNEL_VEC_BYTES 64
#define KERNEL_MR 8
#include "kernel_impl.h"
}  // namespace

const kernel_variant_t kernel_avx512 = {"avx512", kPackA, kPackB, multiply_blocked};
