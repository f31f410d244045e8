#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cassert>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cpu.h"
#include "kernel.h"
#include "kernel_blocking.h"
#include "kernel_variants.h"
#include "kernel_vector.h"
#include "memory.h"
#include "test_util.h"

namespace {

struct shape {
  size_t m, k, n;
};

std::string str(const shape& s) {
  return std::to_string(s.m) + "x" + std::to_string(s.k) + "x" + std::to_string(s.n);
}

// The values of each range: its edges, and how to name it.
struct range_case {
  mat_range_t range;
  int32_t lo, hi;
  const char* name;
};
const range_case kRanges[] = {{mat_range_t::int8, -128, 127, "8-bit"},
                              {mat_range_t::int16, -32768, 32767, "16-bit"},
                              {mat_range_t::int32, INT32_MIN, INT32_MAX, "32-bit"}};

// Random values of the range, with its two edges at about one place in
// eight, at the first and at the last.
std::vector<int32_t> range_values(size_t count, const range_case& r, test_rng& rng) {
  const uint64_t span = uint64_t(int64_t(r.hi) - r.lo) + 1;
  std::vector<int32_t> v(count);
  for (auto& x : v) {
    const uint32_t u = rng();
    if (u % 8 == 0)
      x = u & 8 ? r.lo : r.hi;
    else
      x = int32_t(int64_t(r.lo) + int64_t(rng() % span));
  }
  if (count) {
    v.front() = r.lo;
    v.back() = r.hi;
  }
  return v;
}

std::vector<int32_t> naive(const std::vector<int32_t>& a, const std::vector<int32_t>& b,
                           const shape& s) {
  std::vector<int32_t> c(s.m * s.n);
  mat_multiply_naive(a.data(), b.data(), c.data(), s.m, s.k, s.n);
  return c;
}

// c = a times b with one variant, through packing room of exactly the size
// the variant asks for (so that AddressSanitizer sees any overflow).
std::vector<int32_t> with_variant(const kernel_variant_t& kv, const std::vector<int32_t>& a,
                                  const std::vector<int32_t>& b, const shape& s, mat_range_t ra,
                                  mat_range_t rb) {
  std::vector<int32_t> c(s.m * s.n, 0x5a5a5a5a);
  std::vector<unsigned char> pack(kv.pack_bytes(s.m, s.k, s.n, ra, rb));
  kv.multiply(reinterpret_cast<const uint32_t*>(a.data()),
              reinterpret_cast<const uint32_t*>(b.data()), reinterpret_cast<uint32_t*>(c.data()),
              s.m, s.k, s.n, ra, rb, pack.data(), pack.size());
  return c;
}

// Every variant that runs here, whatever processor family it is meant for.
std::vector<const kernel_variant_t*> variants_here() {
  std::vector<const kernel_variant_t*> v;
  variant_each_here(kernel_variant_list(), [&](const kernel_variant_t& kv) { v.push_back(&kv); });
  return v;
}

// Shapes at and around every edge of the variant's blocks: the register
// tile, the k step, one block of k, of rows of a and of columns of b.
std::vector<shape> edge_shapes(const kernel_blocks_t& b) {
  return {{1, 1, 1},
          {b.mr, b.k_step, b.nr},
          {b.mr > 1 ? b.mr - 1 : 2, b.k_step + 1, b.nr + 1},
          {b.mr + 1, b.kc + 1, b.nr - 1},
          {b.mc + 1, b.kc - 1, 2 * b.nr + 3},
          {b.mc - 1, 2 * b.kc + 3, 5},
          {3, b.kc, b.nc + 1},
          {2, b.kc + 1, b.nc - 1}};
}

TEST(Kernel, EveryVariantAndRangeMatchesTheNaiveLoop) {
  test_rng rng{4242};
  for (const kernel_variant_t* kv : variants_here())
    for (const range_case& ra : kRanges)
      for (const range_case& rb : kRanges) {
        if (ra.range > kv->widest || rb.range > kv->widest) continue;
        for (const shape& s : edge_shapes(kv->blocks)) {
          auto a = range_values(s.m * s.k, ra, rng);
          auto b = range_values(s.k * s.n, rb, rng);
          EXPECT_EQ(with_variant(*kv, a, b, s, ra.range, rb.range), naive(a, b, s))
              << kv->name << " " << ra.name << " x " << rb.name << " " << str(s);
        }
      }
}

// Every element at an edge of its range: the largest sums of products the
// dot-product instructions meet, where a saturating one would differ.
TEST(Kernel, EveryVariantAtTheEdgesOfEachRange) {
  for (const kernel_variant_t* kv : variants_here())
    for (const range_case& ra : kRanges)
      for (const range_case& rb : kRanges) {
        if (ra.range > kv->widest || rb.range > kv->widest) continue;
        const shape s = {kv->blocks.mr + 1, kv->blocks.kc + 5, kv->blocks.nr + 1};
        for (int32_t x : {ra.lo, ra.hi})
          for (int32_t y : {rb.lo, rb.hi}) {
            std::vector<int32_t> a(s.m * s.k, x), b(s.k * s.n, y);
            EXPECT_EQ(with_variant(*kv, a, b, s, ra.range, rb.range), naive(a, b, s))
                << kv->name << " " << ra.name << " " << x << " x " << rb.name << " " << y;
          }
      }
}

// Block tables unlike any of the built variants (64-element rows, tall
// tiles, shallow blocks), on the portable vectors: the packing room that
// each asks for holds what it packs (AddressSanitizer watches the exact
// room), and the products stay exact.
typedef uint32_t test_vec_t __attribute__((vector_size(16)));
constexpr kernel_blocks_t kWideRows = {4, 64, 32, 8, 128, 1};
constexpr kernel_blocks_t kTallTiles = {16, 4, 8, 16, 12, 1};
const kernel_variant_t kTestVariants[] = {
    blocked_variant<vector_panels_t<mul32_op_t<test_vec_t>, kWideRows>>(
        "wide rows", variant_runs_everywhere, mat_range_t::int32),
    blocked_variant<vector_panels_t<mul32_op_t<test_vec_t>, kTallTiles>>(
        "tall tiles", variant_runs_everywhere, mat_range_t::int32),
};

TEST(Kernel, AnyBlockTableSizesItsOwnPackingRoom) {
  test_rng rng{31};
  for (const kernel_variant_t& kv : kTestVariants)
    for (const shape& s : edge_shapes(kv.blocks)) {
      auto a = range_values(s.m * s.k, kRanges[2], rng);
      auto b = range_values(s.k * s.n, kRanges[2], rng);
      EXPECT_EQ(with_variant(kv, a, b, s, mat_range_t::int32, mat_range_t::int32), naive(a, b, s))
          << kv.name << " " << str(s);
    }
}

TEST(Kernel, RangeOfValues) {
  struct range_of {
    std::vector<int32_t> values;
    mat_range_t want;
  };
  const range_of cases[] = {
      {{}, mat_range_t::int8},
      {{0, -128, 127}, mat_range_t::int8},
      {{128}, mat_range_t::int16},
      {{-129}, mat_range_t::int16},
      {{-32768, 32767, 5}, mat_range_t::int16},
      {{32768}, mat_range_t::int32},
      {{-32769}, mat_range_t::int32},
      {{1, INT32_MIN}, mat_range_t::int32},
      {{INT32_MAX, -1}, mat_range_t::int32},
  };
  for (const range_of& c : cases)
    EXPECT_EQ(mat_range(c.values.data(), c.values.size()), c.want)
        << ::testing::PrintToString(c.values);
  // One wide value anywhere in a long run of small ones.
  for (size_t at : {size_t{0}, size_t{4095}, size_t{4096}, size_t{9999}}) {
    std::vector<int32_t> v(10000, -3);
    v[at] = 200;
    EXPECT_EQ(mat_range(v.data(), v.size()), mat_range_t::int16) << at;
    v[at] = -40000;
    EXPECT_EQ(mat_range(v.data(), v.size()), mat_range_t::int32) << at;
  }
}

// mat_multiply finds the ranges itself: one value just outside a narrow
// range, first, in the middle or last, must take the product to a method
// that holds it.
TEST(Kernel, OneWideValueWidensTheProduct) {
  const shape s = {40, 300, 70};
  test_rng rng{99};
  for (int32_t wide : {128, -129, 32768, -32769, INT32_MIN, INT32_MAX})
    for (bool in_a : {true, false})
      for (size_t where : {0, 1, 2}) {
        auto a = range_values(s.m * s.k, kRanges[0], rng);
        auto b = range_values(s.k * s.n, kRanges[0], rng);
        std::vector<int32_t>& x = in_a ? a : b;
        x[where * (x.size() - 1) / 2] = wide;
        std::vector<int32_t> got(s.m * s.n, 7);
        mat_multiply(a.data(), b.data(), got.data(), s.m, s.k, s.n);
        EXPECT_EQ(got, naive(a, b, s)) << wide << (in_a ? " in a" : " in b") << " at " << where;
      }
}

// The public entry on shapes of every kind, small and full-range values.
TEST(Kernel, MatchesTheNaiveLoopOnOddShapes) {
  const shape shapes[] = {{1, 1, 1},   {1, 7, 1},    {1, 300, 17},   {17, 300, 1},
                          {5, 1, 9},   {2, 3, 4},    {6, 16, 32},    {7, 17, 33},
                          {13, 1, 65}, {64, 64, 64}, {65, 63, 67},   {100, 129, 31},
                          {3, 700, 5}, {257, 40, 3}, {31, 257, 129}, {200, 513, 48}};
  test_rng rng{12345};
  for (const shape& s : shapes)
    for (const range_case& ra : kRanges)
      for (const range_case& rb : kRanges) {
        auto a = range_values(s.m * s.k, ra, rng);
        auto b = range_values(s.k * s.n, rb, rng);
        std::vector<int32_t> got(s.m * s.n, 2);
        mat_multiply(a.data(), b.data(), got.data(), s.m, s.k, s.n);
        EXPECT_EQ(got, naive(a, b, s)) << str(s) << " " << ra.name << " x " << rb.name;
      }
}

int g_refusals = 0;
bool refuse_amx() {
  ++g_refusals;
  return false;
}

// Where the kernel refuses the tile state, products go to the next
// variant and stay exact.
TEST(Kernel, RefusedAmxFallsBack) {
  g_refusals = 0;
  cpu_set_amx_request_for_test(refuse_amx);
  for (const kernel_variant_t* kv : variants_here()) EXPECT_STRNE(kv->name, "amx");
  const shape s = {100, 200, 150};
  test_rng rng{5};
  for (const range_case& r : kRanges) {
    auto a = range_values(s.m * s.k, r, rng);
    auto b = range_values(s.k * s.n, kRanges[0], rng);
    std::vector<int32_t> got(s.m * s.n);
    mat_multiply(a.data(), b.data(), got.data(), s.m, s.k, s.n);
    EXPECT_EQ(got, naive(a, b, s)) << r.name;
    EXPECT_STRNE(mat_multiply_method(s.m, s.k, s.n, r.range, mat_range_t::int8), "amx");
  }
  EXPECT_EQ(g_refusals, cpu_features().amx ? 1 : 0) << "asked once, and only where AMX exists";
  cpu_set_amx_request_for_test(nullptr);
  if (cpu_features().amx && cpu_request_amx()) {
    EXPECT_STREQ(mat_multiply_method(s.m, s.k, s.n, mat_range_t::int8, mat_range_t::int8), "amx");
  }
}

TEST(Kernel, ChoiceTakesOnlyRangesTheVariantHolds) {
  for (const range_case& ra : kRanges)
    for (const range_case& rb : kRanges)
      for (const shape& s : {shape{2, 2, 2}, shape{64, 64, 64}, shape{1000, 1000, 1000}}) {
        const kernel_variant_t* kv = kernel_choose(s.m, s.k, s.n, ra.range, rb.range);
        if (!kv) continue;
        EXPECT_LE(ra.range, kv->widest) << kv->name;
        EXPECT_LE(rb.range, kv->widest) << kv->name;
        EXPECT_GE(s.m * s.k * s.n, kv->min_macs) << kv->name;
        EXPECT_GE(s.m, kv->min_rows) << kv->name;
        EXPECT_GE(s.k, kv->min_depth) << kv->name;
      }
  EXPECT_STREQ(mat_multiply_method(2, 2, 2, mat_range_t::int8, mat_range_t::int8), "rows");
}

// When the packing room cannot be had, the product is still formed, with
// the plain loop (in a child process whose address space is held to what
// it already uses).
TEST(Kernel, NoPackingRoomMeansThePlainLoop) {
#if defined(GENREF_SANITIZED)
  GTEST_SKIP() << "the sanitizers' shadow memory needs the address space";
#else
  if (!std::string(GENREF_EMULATOR).empty()) GTEST_SKIP() << "limits do not reach an emulated test";
  const shape s = {300, 300, 300};
  test_rng rng{8};
  auto a = range_values(s.m * s.k, kRanges[0], rng);
  auto b = range_values(s.k * s.n, kRanges[2], rng);
  const std::vector<int32_t> want = naive(a, b, s);
  const kernel_variant_t* kv = kernel_choose(s.m, s.k, s.n, mat_range_t::int8, mat_range_t::int32);
  ASSERT_NE(kv, nullptr);
  const size_t room = kv->pack_bytes(s.m, s.k, s.n, mat_range_t::int8, mat_range_t::int32);
  std::vector<int32_t> got(s.m * s.n);
  fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    mat_multiply_release();
    rlimit limit;
    getrlimit(RLIMIT_AS, &limit);
    long pages = 0;
    if (FILE* f = fopen("/proc/self/statm", "r")) {
      if (fscanf(f, "%ld", &pages) != 1) pages = 0;
      fclose(f);
    }
    limit.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (64 << 10);
    if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    mat_multiply(a.data(), b.data(), got.data(), s.m, s.k, s.n);
    void* p = mem_alloc(room);
    _exit(p ? 2 : got == want ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong product, 2: the room was there, 3: no limit";
#endif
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
