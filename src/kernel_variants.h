// The compiled variants of the blocked product, one or more per
// instruction set, each in a source file of its own, and the product's
// choice among them: what each multiplies exactly, its block sizes and the
// packing room it needs. Their list, fastest first, is in
// variant_lists.cpp, with the extern declaration of each (a new variant
// needs both lines there); the choice follows variant.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel.h"
#include "variant.h"

// A variant's block sizes, in elements: the register tile of c is mr x nr,
// a block of kc rows of b (nc columns wide) is packed once and a block of
// mc rows of a at a time; kc is a multiple of k_step, the depth that one
// step of the micro kernel consumes.
struct kernel_blocks_t {
  size_t mr, nr, kc, mc, nc, k_step;
};

struct kernel_variant_t : variant_t {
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

// Every variant built for this processor architecture, fastest first; the
// plain one (full 32-bit operands on vectors of 16 bytes) closes the list.
variant_list_t<kernel_variant_t> kernel_variant_list();

// The variant that mat_multiply_ranged uses for this product, or nullptr
// for the plain row loop.
const kernel_variant_t* kernel_choose(size_t m, size_t k, size_t n, mat_range_t range_a,
                                      mat_range_t range_b);
