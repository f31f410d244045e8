// The 8- and 16-bit dot-product operations of the blocked product, for the
// panels of kernel_vector.h, on any register kind R (256- or 512-bit) that
// supplies the vector operations of an Op there (vec_t, kLanes, zero,
// load, store, add, splat) and the two instructions, written out:
//   dpbusd(acc, b, a): acc plus the dot products of b's unsigned bytes
//     with a's signed ones, four to a lane, with wrap-around;
//   dpwssd(acc, b, a): the same for signed 16-bit pairs.
// In an anonymous namespace, as kernel_vector.h is.
#pragma once

#include <cstddef>
#include <cstdint>

namespace {

// vpdpbusd multiplies unsigned bytes by signed ones: b is packed plus 128
// (so unsigned), and the broadcast a stays signed; subtracting 128 times
// a's row sums restores the signed product (the zero-point correction of
// quantised integer arithmetic).
template <class R>
struct dpbusd_op_t : R {
  using vec_t = typename R::vec_t;
  static constexpr size_t kGroup = 4;
  static constexpr uint32_t kBOffset = 128;
  static vec_t dot(vec_t acc, vec_t b, uint32_t a) { return R::dpbusd(acc, b, R::splat(a)); }
};

template <class R>
struct dpwssd_op_t : R {
  using vec_t = typename R::vec_t;
  static constexpr size_t kGroup = 2;
  static constexpr uint32_t kBOffset = 0;
  static vec_t dot(vec_t acc, vec_t b, uint32_t a) { return R::dpwssd(acc, b, R::splat(a)); }
};

}  // namespace
