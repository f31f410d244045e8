#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "kernel.h"
#include "kernel_variants.h"

namespace {

struct shape {
  size_t m, k, n;
};

std::vector<int32_t> random_values(size_t count, std::mt19937& rng, bool full_range) {
  std::vector<int32_t> v(count);
  std::uniform_int_distribution<int32_t> small(-100, 100);
  std::uniform_int_distribution<int32_t> full(INT32_MIN, INT32_MAX);
  for (auto& x : v) x = full_range ? full(rng) : small(rng);
  return v;
}

TEST(Kernel, MatchesTheNaiveLoopOnOddShapes) {
  const shape shapes[] = {{1, 1, 1},   {1, 7, 1},    {1, 300, 17},  {17, 300, 1},
                          {5, 1, 9},   {2, 3, 4},    {6, 16, 32},   {7, 17, 33},
                          {13, 1, 65}, {64, 64, 64}, {65, 63, 67},  {100, 129, 31},
                          {3, 700, 5}, {257, 40, 3}, {31, 257, 129}, {200, 513, 48}};
  std::mt19937 rng(12345);
  for (const shape& s : shapes) {
    for (bool full : {false, true}) {
      auto a = random_values(s.m * s.k, rng, full);
      auto b = random_values(s.k * s.n, rng, full);
      std::vector<int32_t> want(s.m * s.n, 1), got(s.m * s.n, 2);
      mat_multiply_naive(a.data(), b.data(), want.data(), s.m, s.k, s.n);
      mat_multiply(a.data(), b.data(), got.data(), s.m, s.k, s.n);
      EXPECT_EQ(got, want) << s.m << "x" << s.k << "x" << s.n << (full ? " full range" : "");
    }
  }
}

// Every compiled copy of the blocked product that this processor can run,
// called directly (mat_multiply only ever uses the fastest).
std::vector<const kernel_variant_t*> runnable_variants() {
  std::vector<const kernel_variant_t*> v = {&kernel_portable};
#if defined(GENREF_X86_KERNELS)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) v.push_back(&kernel_avx2);
  if (__builtin_cpu_supports("avx512f")) v.push_back(&kernel_avx512);
#endif
  return v;
}

TEST(Kernel, EveryVariantMatchesTheNaiveLoop) {
  const shape shapes[] = {{1, 1, 1},    {1, 9, 40},    {40, 9, 1},  {7, 300, 33},
                          {97, 257, 65}, {8, 256, 32}, {6, 512, 16}, {130, 70, 2100}};
  std::mt19937 rng(777);
  for (const kernel_variant_t* kv : runnable_variants()) {
    std::vector<uint32_t> pa(kv->pack_a), pb(kv->pack_b);
    for (const shape& s : shapes) {
      auto a = random_values(s.m * s.k, rng, true);
      auto b = random_values(s.k * s.n, rng, true);
      std::vector<int32_t> want(s.m * s.n), got(s.m * s.n, 5);
      mat_multiply_naive(a.data(), b.data(), want.data(), s.m, s.k, s.n);
      kv->multiply(reinterpret_cast<const uint32_t*>(a.data()),
                   reinterpret_cast<const uint32_t*>(b.data()),
                   reinterpret_cast<uint32_t*>(got.data()), s.m, s.k, s.n, pa.data(), pb.data());
      EXPECT_EQ(got, want) << kv->name << " " << s.m << "x" << s.k << "x" << s.n;
    }
  }
}

TEST(Kernel, WrapsAt32Bits) {
  const int32_t a[] = {65536, INT32_MIN, INT32_MAX, -1};
  const int32_t b[] = {65536, -1, 2, INT32_MIN};
  int32_t c[4];
  mat_multiply(a, b, c, 2, 2, 2);
  // [65536*65536 + MIN*2, 65536*-1 + MIN*MIN; MAX*65536 - 2, MAX*-1 - MIN]
  EXPECT_EQ(c[0], 0);
  EXPECT_EQ(c[1], -65536);
  EXPECT_EQ(c[2], -65538);
  EXPECT_EQ(c[3], 1);
}

TEST(Kernel, EmptyInnerDimensionGivesZeros) {
  std::vector<int32_t> c(12, 99);
  mat_multiply(nullptr, nullptr, c.data(), 3, 0, 4);
  EXPECT_EQ(c, std::vector<int32_t>(12, 0));
  mat_multiply(nullptr, nullptr, nullptr, 0, 5, 0);
}

TEST(Kernel, AddAndSubtractWrapAndMayWorkInPlace) {
  std::vector<int32_t> a = {INT32_MAX, 0, INT32_MIN, 5};
  std::vector<int32_t> b = {1, INT32_MIN, 1, -5};
  std::vector<int32_t> sum(4);
  mat_add(sum.data(), a.data(), b.data(), 4, false);
  EXPECT_EQ(sum, (std::vector<int32_t>{INT32_MIN, INT32_MIN, INT32_MIN + 1, 0}));
  mat_add(a.data(), a.data(), b.data(), 4, true);
  EXPECT_EQ(a, (std::vector<int32_t>{INT32_MAX - 1, INT32_MIN, INT32_MAX, 10}));
}

}  // namespace
