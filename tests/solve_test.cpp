// The evaluator in process: long expressions, which must neither nest nor
// let memory grow with their length.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "matrix.h"
#include "solve.h"
#include "test_util.h"

namespace {

// Counts the bytes of matrix arrays alive at once (glibc's usable size).
size_t g_live = 0, g_peak = 0;
std::map<void*, size_t>* g_sizes = nullptr;

void note(void* p, size_t n) {
  (*g_sizes)[p] = n;
  g_live += n;
  if (g_live > g_peak) g_peak = g_live;
}
void* counting_alloc(size_t n) {
  void* p = malloc(n ? n : 1);
  note(p, n);
  return p;
}
void* counting_grow(void* old, size_t n) {
  if (old) {
    g_live -= (*g_sizes)[old];
    g_sizes->erase(old);
  }
  void* p = realloc(old, n);
  note(p, n);
  return p;
}
void counting_release(void* p) {
  if (!p) return;
  g_live -= (*g_sizes)[p];
  g_sizes->erase(p);
  free(p);
}

class Solve : public ::testing::Test {
 protected:
  void SetUp() override {
    sizes_.clear();
    g_sizes = &sizes_;
    g_live = g_peak = 0;
    mat_allocator = {counting_alloc, counting_grow, counting_release};
  }
  void TearDown() override {
    matFreeAll();
    mat_allocator = saved_;
  }
  int run(const std::string& text, std::string& result) {
    string_input in(text, 1 << 16, 1 << 16);
    string_output out(1 << 12);
    int status = solve(in.in, out.out);
    out_finish(out.out);
    result = out.text;
    return status;
  }
  std::map<void*, size_t> sizes_;
  mat_allocator_t saved_ = mat_allocator;
};

std::string repeat(const std::string& s, size_t n) {
  std::string r;
  r.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) r += s;
  return r;
}

// A short and a ten-million-operand expression of the same kind: both
// evaluate right, and the long one needs no more memory at its peak.
struct long_case {
  const char* defs;
  std::string short_expr;
  const char* short_result;
  std::string long_expr;
  const char* long_result;
};

TEST_F(Solve, TenMillionOperandsNeedNoStackNorMemoryPerOperand) {
  const long_case cases[] = {
      {"A=[1 2; 3 4]\nB=[-1 0; 0 1]\n\n", repeat("A+B-A+", 1000) + "A", "[-999 2; 3 1004]\n",
       repeat("A - B+", 5000000) + "A\n", "[10000001 10000002; 15000003 15000004]\n"},
      {"A=[1 1; 0 1]\nI=[1 0; 0 1]\n\n", repeat("A*I*", 50) + "A", "[1 51; 0 1]\n",
       repeat("A*", 9999999) + "A", "[1 10000000; 0 1]\n"},
  };
  for (const long_case& c : cases) {
    std::string result;
    ASSERT_EQ(run(c.defs + c.short_expr, result), 0);
    EXPECT_EQ(result, c.short_result);
    const size_t short_peak = g_peak;
    matFreeAll();
    g_peak = g_live = 0;
    ASSERT_EQ(run(c.defs + c.long_expr, result), 0);
    EXPECT_EQ(result, c.long_result);
    EXPECT_EQ(g_peak, short_peak);
    matFreeAll();
    g_peak = g_live = 0;
  }
}

TEST_F(Solve, LongFailingExpressionsReleaseEverything) {
  std::string result;
  EXPECT_EQ(run("A=[1 2]\nB=[1; 2]\n\n" + repeat("A*B*A+", 100000) + "B", result), 100);
  EXPECT_EQ(result, "");
  matFreeAll();
  EXPECT_EQ(g_live, 0u);
  EXPECT_EQ(run("A=[1 2]\nB=[1; 2]\n\n" + repeat("A*B*A+", 100000) + "A*", result), 100);
  matFreeAll();
  EXPECT_EQ(g_live, 0u);
}

}  // namespace
