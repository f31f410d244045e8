// The compiled copies of the blocked product, one per instruction set, for
// kernel.cpp to choose from.
#pragma once

#include <cstddef>
#include <cstdint>

struct kernel_variant_t {
  const char* name;
  size_t pack_a;  // elements of the a packing buffer
  size_t pack_b;  // elements of the b packing buffer
  // c = a times b (k at least 1), with the two packing buffers.
  void (*multiply)(const uint32_t* a, const uint32_t* b, uint32_t* c, size_t m, size_t k,
                   size_t n, uint32_t* pa, uint32_t* pb);
};

extern const kernel_variant_t kernel_portable;
#if defined(GENREF_X86_KERNELS)
extern const kernel_variant_t kernel_avx2;
extern const kernel_variant_t kernel_avx512;
#endif
