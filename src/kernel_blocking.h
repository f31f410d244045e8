// The cache-blocked loops of the product, shared by every variant: a block
// of kc rows of b (nc columns) is packed once into panels of nr columns, a
// block of mc rows of a at a time into panels of mr rows, and the micro
// kernel forms each mr x nr tile of c from one panel of each. Partial
// tiles at the right and bottom edges are formed whole aside and the part
// inside c is kept. Wrapping unsigned arithmetic makes every order of
// accumulation give the same bits.
//
// Everything here lies in an anonymous namespace, so that each variant's
// source, built for its own instruction set, gets its own copy (one copy
// shared by the linker would run with some other file's instructions).
// The variant supplies a panel type P with
//   static constexpr kernel_blocks_t kBlocks;
//   static size_t a_panel_bytes(size_t kc, mat_range_t r);  // mr rows, kc deep
//   static size_t b_panel_bytes(size_t kc, mat_range_t r);  // kc deep, nr columns
//   static void pack_a(size_t h, size_t kc, const uint32_t* a, size_t lda, mat_range_t r,
//                      unsigned char* out);  // h <= mr rows; the rest of the panel zero
//   static void pack_b(size_t w, size_t kc, const uint32_t* b, size_t ldb, mat_range_t r,
//                      unsigned char* out);  // w <= nr columns; the rest zero
//   static void micro(size_t kc, const unsigned char* ap, const unsigned char* bp,
//                     mat_range_t ra, mat_range_t rb, uint32_t* c, size_t ldc,
//                     bool accumulate);  // the mr x nr tile at c = (or +=) ap times bp
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "kernel_variants.h"

namespace {

template <class P>
struct blocked_product_t {
  static constexpr kernel_blocks_t kB = P::kBlocks;
  static_assert(kB.kc % kB.k_step == 0, "only the last block of k is partial in a step");
  static_assert(kB.mc % kB.mr == 0 && kB.nc % kB.nr == 0, "blocks hold whole panels");

  // Every panel starts on a cache line.
  static constexpr size_t kAlign = 64;

  static size_t up(size_t x, size_t to) { return (x + to - 1) / to * to; }
  static size_t lesser(size_t x, size_t y) { return x < y ? x : y; }

  // Bytes from one panel to the next, for a block kc deep (a panel never
  // needs more room for a smaller kc).
  static size_t a_stride(size_t kc, mat_range_t r) { return up(P::a_panel_bytes(kc, r), kAlign); }
  static size_t b_stride(size_t kc, mat_range_t r) { return up(P::b_panel_bytes(kc, r), kAlign); }

  static size_t a_block_bytes(size_t m, size_t k, mat_range_t r) {
    return up(lesser(m, kB.mc), kB.mr) / kB.mr * a_stride(lesser(k, kB.kc), r);
  }
  static size_t b_block_bytes(size_t k, size_t n, mat_range_t r) {
    return up(lesser(n, kB.nc), kB.nr) / kB.nr * b_stride(lesser(k, kB.kc), r);
  }

  static size_t pack_bytes(size_t m, size_t k, size_t n, mat_range_t ra, mat_range_t rb) {
    return kAlign + a_block_bytes(m, k, ra) + b_block_bytes(k, n, rb);
  }

  static void multiply(const uint32_t* a, const uint32_t* b, uint32_t* c, size_t m, size_t k,
                       size_t n, mat_range_t ra, mat_range_t rb, void* pack, size_t bytes) {
    assert(k >= 1 && bytes >= pack_bytes(m, k, n, ra, rb));
    (void)bytes;
    auto* pa = reinterpret_cast<unsigned char*>(up(reinterpret_cast<uintptr_t>(pack), kAlign));
    unsigned char* pb = pa + a_block_bytes(m, k, ra);
    alignas(64) uint32_t edge[kB.mr * kB.nr];
    for (size_t jc = 0; jc < n; jc += kB.nc) {
      const size_t nc = lesser(n - jc, kB.nc);
      for (size_t pc = 0; pc < k; pc += kB.kc) {
        const size_t kc = lesser(k - pc, kB.kc);
        const bool accumulate = pc > 0;
        const size_t bs = b_stride(kc, rb), as = a_stride(kc, ra);
        for (size_t jr = 0; jr < nc; jr += kB.nr)
          P::pack_b(lesser(nc - jr, kB.nr), kc, b + pc * n + jc + jr, n, rb, pb + jr / kB.nr * bs);
        for (size_t ic = 0; ic < m; ic += kB.mc) {
          const size_t mc = lesser(m - ic, kB.mc);
          for (size_t ir = 0; ir < mc; ir += kB.mr)
            P::pack_a(lesser(mc - ir, kB.mr), kc, a + (ic + ir) * k + pc, k, ra,
                      pa + ir / kB.mr * as);
          for (size_t jr = 0; jr < nc; jr += kB.nr) {
            const size_t w = lesser(nc - jr, kB.nr);
            const unsigned char* bp = pb + jr / kB.nr * bs;
            for (size_t ir = 0; ir < mc; ir += kB.mr) {
              const size_t h = lesser(mc - ir, kB.mr);
              const unsigned char* ap = pa + ir / kB.mr * as;
              uint32_t* ct = c + (ic + ir) * n + jc + jr;
              if (h == kB.mr && w == kB.nr) {
                P::micro(kc, ap, bp, ra, rb, ct, n, accumulate);
                continue;
              }
              P::micro(kc, ap, bp, ra, rb, edge, kB.nr, false);
              for (size_t r = 0; r < h; ++r)
                for (size_t q = 0; q < w; ++q)
                  ct[r * n + q] = (accumulate ? ct[r * n + q] : 0) + edge[r * kB.nr + q];
            }
          }
        }
      }
    }
  }
};

// The variant record of a panel type whose multiply needs no set-up; it
// runs where `runs_here` says.
template <class P>
constexpr kernel_variant_t blocked_variant(const char* name, bool (*runs_here)(),
                                           mat_range_t widest) {
  return {{name, runs_here},
          widest,
          widest != mat_range_t::int32,
          0,
          0,
          0,
          P::kBlocks,
          &blocked_product_t<P>::pack_bytes,
          &blocked_product_t<P>::multiply};
}

}  // namespace
