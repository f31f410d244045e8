// Register-tile panels for one vector instruction set, for the blocked
// loops of kernel_blocking.h; in an anonymous namespace for the same
// reason as those.
//
// Panels hold 32-bit words. A word holds kGroup consecutive k values of one
// row of a or one column of b, of 32 / kGroup bits each: one plain element
// (kGroup 1), a pair of 16-bit values (2) or four bytes (4), the layout
// that the dot-product instructions read. For every group of k, the micro
// kernel broadcasts each row's a word and adds its dot product with the
// nr / lanes vectors of b words to an mr x nr tile of c kept in registers.
//
// The instruction set comes as an Op type:
//   using vec_t; kLanes (32-bit lanes per vector); kGroup;
//   kBOffset: b is packed as unsigned values plus this offset (the 8-bit
//     dot product of unsigned by signed bytes); the tile is corrected by
//     0 - kBOffset times each row's sum of a, stored after the a panel;
//   zero(), load(const uint32_t*), store(uint32_t*, vec_t), add(x, y),
//   splat(uint32_t), dot(acc, b, a): acc plus, in every lane, the dot
//     product of the lane's b values with the a word's values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "kernel_variants.h"

namespace {

// The plain 32-bit multiply-add on the compiler's generic vectors V.
template <class V>
struct mul32_op_t {
  using vec_t = V;
  static constexpr size_t kLanes = sizeof(V) / sizeof(uint32_t);
  static constexpr size_t kGroup = 1;
  static constexpr uint32_t kBOffset = 0;
  static vec_t zero() { return vec_t{}; }
  static vec_t load(const uint32_t* p) {
    vec_t v;
    memcpy(&v, p, sizeof v);
    return v;
  }
  static void store(uint32_t* p, vec_t v) { memcpy(p, &v, sizeof v); }
  static vec_t add(vec_t x, vec_t y) { return x + y; }
  static vec_t splat(uint32_t x) { return vec_t{} + x; }
  static vec_t dot(vec_t acc, vec_t b, uint32_t a) { return acc + a * b; }
};

template <class Op, const kernel_blocks_t& B>
struct vector_panels_t {
  static constexpr kernel_blocks_t kBlocks = B;
  static constexpr size_t kMR = B.mr, kNR = B.nr, kG = Op::kGroup, kNV = B.nr / Op::kLanes;
  static_assert(B.k_step == kG, "one micro-kernel step consumes one group of k");
  static_assert(kNV * Op::kLanes == kNR, "a panel of b is whole vectors wide");
  static constexpr unsigned kBits = 32 / kG;
  static constexpr uint32_t kMask = kG == 1 ? ~0u : (1u << kBits) - 1;
  static constexpr size_t kSums = Op::kBOffset ? kMR : 0;  // words after an a panel

  static size_t groups(size_t kc) { return (kc + kG - 1) / kG; }
  static size_t a_panel_bytes(size_t kc, mat_range_t) {
    return (groups(kc) * kMR + kSums) * sizeof(uint32_t);
  }
  static size_t b_panel_bytes(size_t kc, mat_range_t) {
    return groups(kc) * kNR * sizeof(uint32_t);
  }

  // The word of `count` (at most kG) values p[0], p[stride], ..., each
  // plus `offset`; missing values are 0.
  static uint32_t word(const uint32_t* p, size_t stride, size_t count, uint32_t offset) {
    uint32_t w = 0;
    for (size_t t = 0; t < count; ++t) w |= ((p[t * stride] + offset) & kMask) << (t * kBits);
    return w;
  }

  // The word of kG values, from their low kBits bits as stored in v.
  template <class T>
  static uint32_t narrow_word(const T* v) {
    uint32_t w = 0;
    for (size_t t = 0; t < kG; ++t) w |= static_cast<uint32_t>(v[t]) << (t * kBits);
    return w;
  }

  // A row's words go kMR apart into the panel. Words of one value each are
  // laid down a group of k at a time, the rows side by side; where a word
  // holds several values, each row's whole groups are first cut to their
  // low bits in one pass (a loop the compiler turns into vector
  // narrowing), then each word is read off that as one load.
  static void pack_a(size_t h, size_t kc, const uint32_t* a, size_t lda, mat_range_t,
                     unsigned char* out) {
    auto* o = reinterpret_cast<uint32_t*>(out);
    const size_t g_end = groups(kc);
    if constexpr (kG == 1) {
      for (size_t g = 0; g < g_end; ++g) {
        size_t r = 0;
        for (; r < h; ++r) o[g * kMR + r] = a[r * lda + g];
        for (; r < kMR; ++r) o[g * kMR + r] = 0;
      }
    } else {
      const size_t g_full = kc / kG;
      for (size_t r = 0; r < kMR; ++r) {
        if (r >= h) {
          for (size_t g = 0; g < g_end; ++g) o[g * kMR + r] = 0;
          continue;
        }
        const uint32_t* row = a + r * lda;
        using part_t = std::conditional_t<kBits == 8, uint8_t, uint16_t>;
        part_t parts[B.kc];
        for (size_t p = 0; p < g_full * kG; ++p) parts[p] = static_cast<part_t>(row[p]);
        for (size_t g = 0; g < g_full; ++g) o[g * kMR + r] = narrow_word(parts + g * kG);
        if (g_full < g_end) o[g_full * kMR + r] = word(row + g_full * kG, 1, kc - g_full * kG, 0);
      }
    }
    if (kSums) {
      uint32_t* sums = o + g_end * kMR;
      for (size_t r = 0; r < kMR; ++r) {
        uint32_t s = 0;
        if (r < h)
          for (size_t p = 0; p < kc; ++p) s += a[r * lda + p];
        sums[r] = 0u - Op::kBOffset * s;
      }
    }
  }

  static void pack_b(size_t w, size_t kc, const uint32_t* b, size_t ldb, mat_range_t,
                     unsigned char* out) {
    auto* o = reinterpret_cast<uint32_t*>(out);
    for (size_t g = 0; g < groups(kc); ++g, o += kNR) {
      const size_t k0 = g * kG, count = kc - k0 < kG ? kc - k0 : kG;
      const uint32_t* src = b + k0 * ldb;
      if (w == kNR && count == kG) {  // the common case, in lanes across the columns
        for (size_t q = 0; q < kNR; ++q) o[q] = word(src + q, ldb, kG, Op::kBOffset);
        continue;
      }
      size_t q = 0;
      for (; q < w; ++q) o[q] = word(src + q, ldb, count, Op::kBOffset);
      for (; q < kNR; ++q) o[q] = 0;
    }
  }

  static void micro(size_t kc, const unsigned char* ap, const unsigned char* bp, mat_range_t,
                    mat_range_t, uint32_t* c, size_t ldc, bool accumulate) {
    using vec_t = typename Op::vec_t;
    const auto* a = reinterpret_cast<const uint32_t*>(ap);
    const auto* b = reinterpret_cast<const uint32_t*>(bp);
    vec_t acc[kMR][kNV];
    for (size_t i = 0; i < kMR; ++i)
      for (size_t v = 0; v < kNV; ++v) acc[i][v] = Op::zero();
    const size_t g_end = groups(kc);
    for (size_t g = 0; g < g_end; ++g) {
      vec_t bv[kNV];
      for (size_t v = 0; v < kNV; ++v) bv[v] = Op::load(b + g * kNR + v * Op::kLanes);
      for (size_t i = 0; i < kMR; ++i) {
        const uint32_t aw = a[g * kMR + i];
        for (size_t v = 0; v < kNV; ++v) acc[i][v] = Op::dot(acc[i][v], bv[v], aw);
      }
    }
    for (size_t i = 0; i < kMR; ++i) {
      uint32_t* row = c + i * ldc;
      const vec_t fix = Op::splat(kSums ? a[g_end * kMR + i] : 0);
      for (size_t v = 0; v < kNV; ++v) {
        vec_t x = acc[i][v];
        if (kSums) x = Op::add(x, fix);
        if (accumulate) x = Op::add(x, Op::load(row + v * Op::kLanes));
        Op::store(row + v * Op::kLanes, x);
      }
    }
  }
};

}  // namespace
