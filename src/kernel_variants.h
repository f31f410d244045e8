// The compiled variants of the blocked product, one or more per instruction
// set, for kernel.cpp to choose from: what each multiplies exactly, its
// block sizes and the packing room it needs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel.h"

// A variant's block sizes, in elements: the register tile of c is mr x nr,
// a block of kc rows of b (nc columns wide) is packed once and a block of
// mc rows of a at a time; kc is a multiple of k_step, the depth that one
// step of the micro kernel consumes.
struct kernel_blocks_t {
  size_t mr, nr, kc, mc, nc, k_step;
};

struct kernel_variant_t {
  const char* name;
  mat_range_t widest;  // the widest operand range it multiplies (both operands)
  bool ranged;         // it needs the operands' ranges (it takes narrow ones only, or splits them)
  // Below these rows of a, depth or multiply-adds its set-up or padding
  // costs more than it saves (on top of the plain loop's own threshold,
  // which kernel.cpp owns).
  size_t min_rows, min_depth, min_macs;
  kernel_blocks_t blocks;
  // The packing room, in bytes, for an m x k x n product (k at least 1).
  size_t (*pack_bytes)(size_t m, size_t k, size_t n, mat_range_t range_a, mat_range_t range_b);
  // c = a times b (k at least 1; ranges no wider than `widest`), with
  // packing room `pack` of `bytes` (at least pack_bytes(...)).
  void (*multiply)(const uint32_t* a, const uint32_t* b, uint32_t* c, size_t m, size_t k, size_t n,
                   mat_range_t range_a, mat_range_t range_b, void* pack, size_t bytes);
};

// Full 32-bit operands, on vectors of 16 bytes (SSE2 on x86-64, NEON on
// arm64; built for every target).
extern const kernel_variant_t kernel_portable;
#if defined(GENREF_X86)
extern const kernel_variant_t kernel_avx2;           // 32-bit, 256-bit vectors
extern const kernel_variant_t kernel_avx512;         // 32-bit, 512-bit vectors
extern const kernel_variant_t kernel_avx512_vnni8;   // 8-bit dot products
extern const kernel_variant_t kernel_avx512_vnni16;  // 16-bit dot products
extern const kernel_variant_t kernel_avx_vnni8;      // 8-bit, 256-bit vectors
extern const kernel_variant_t kernel_avx_vnni16;     // 16-bit, 256-bit vectors
extern const kernel_variant_t kernel_amx;            // tiles, any range in 8-bit limbs
#endif
#if defined(GENREF_ARM64)
extern const kernel_variant_t kernel_neon_dot8;  // 8-bit dot products
#endif

// The variants that this machine runs, fastest first (asking for the AMX
// tile state if the processor has it); returns how many were stored.
size_t kernel_variants_here(const kernel_variant_t** out, size_t cap);

// The variant that mat_multiply_ranged uses for this product, or nullptr
// for the plain row loop.
const kernel_variant_t* kernel_choose(size_t m, size_t k, size_t n, mat_range_t range_a,
                                      mat_range_t range_b);

// Replaces the request for the AMX tile state (nullptr: the kernel's own
// request) and forgets the previous answer, so that tests can take the
// path where the request is refused.
void kernel_set_amx_request(bool (*request)());
