// The evaluator in process: long expressions, which must neither nest nor
// let memory grow with their length.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "input_error.h"
#include "matrix.h"
#include "solve.h"
#include "test_util.h"

#include "leak_checked.h"

namespace {

class Solve : public ::testing::Test {
 protected:
  void SetUp() override { counting_allocator_install(); }
  void TearDown() override {
    matFreeAll();
    EXPECT_EQ(g_counted.misstated, 0u);
    EXPECT_EQ(g_counted.live, 0u);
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
    const size_t short_peak = g_counted.peak;
    matFreeAll();
    g_counted.peak = g_counted.live = 0;
    ASSERT_EQ(run(c.defs + c.long_expr, result), 0);
    EXPECT_EQ(result, c.long_result);
    EXPECT_EQ(g_counted.peak, short_peak);
    matFreeAll();
    g_counted.peak = g_counted.live = 0;
  }
}

// The terms after a product are read by the quick path for single names:
// it must take blanks, tabs and newlines where the general path takes them
// and stop at everything else (a carriage return, a vertical tab, a form
// feed before an operator or a name), whatever the pieces the input comes
// in; 1 x 1 and 2 x 2 (the element-wise sum).
TEST_F(Solve, TermsAfterAProductReadAsTheGeneralPathReadsThem) {
  const struct {
    const char* expr;
    const char* one;   // with A=[1] B=[2] C=[3]
    const char* four;  // with A=[1 1; 1 1] B=[2 0; 0 2] C=[3 3; 3 3]
  } table[] = {
      {"A*B+C+A\n", "[6]\n", "[6 6; 6 6]\n"},
      {"A*B-C-A\n", "[-2]\n", "[-2 -2; -2 -2]\n"},
      {"A*B+ \tC \t+\t A\n", "[6]\n", "[6 6; 6 6]\n"},
      {"A*B+C\n+A\n", "[6]\n", "[6 6; 6 6]\n"},
      {"A*B+C\n\n\t+A\n", "[6]\n", "[6 6; 6 6]\n"},
      {"A*B+C-A\t\n\t+B", "[6]\n", "[6 4; 4 6]\n"},
      {"A*B+C+A \n", "[6]\n", "[6 6; 6 6]\n"},
      {"A*B+C\r+A\n", "", ""},
      {"A*B+C\r\n+A\n", "", ""},
      {"A*B+C \r+A\n", "", ""},
      {"A*B+C\v+A\n", "", ""},
      {"A*B+C\f+A\n", "", ""},
      {"A*B+\rC+A\n", "", ""},
      {"A*B+C+A\r\n", "", ""},
      {"A*B+C+\nA\n", "", ""},
      {"A*B+C+Z+A\n", "", ""},
      {"A*B+C+D+A\n", "", ""},
  };
  for (const auto& t : table) {
    for (bool wide : {false, true}) {
      const std::string defs = wide ? "A=[1 1; 1 1]\nB=[2 0; 0 2]\nC=[3 3; 3 3]\nD=[1]\n\n"
                                    : "A=[1]\nB=[2]\nC=[3]\nD=[1 2]\n\n";
      const std::string want = wide ? t.four : t.one;
      for (size_t piece : {1, 2, 3, 5, 7, 64}) {
        string_input in(defs + t.expr, piece, 64);
        string_output out(1 << 12);
        const int status = solve(in.in, out.out);
        out_finish(out.out);
        EXPECT_EQ(status, want.empty() ? kInputErrorStatus : 0) << t.expr << " in " << piece;
        EXPECT_EQ(out.text, want) << t.expr << " in pieces of " << piece;
        matFreeAll();
      }
    }
  }
}

// A sum of up to three table entries is written straight from them; a
// fourth costs one array of the result's size, and a product its own,
// into which the entries before it are added.
TEST_F(Solve, ShortSumsOfEntriesNeedNoArrayOfTheirOwn) {
  const std::string defs = "A=[1 2; 3 4]\nB=[-1 0; 0 1]\n\n";
  const size_t array = 4 * sizeof(int32_t);
  struct peak_case {
    const char* expr;
    const char* result;
    size_t arrays;  // beyond the table's
  };
  const peak_case cases[] = {
      {"A", "[1 2; 3 4]\n", 0},
      {"A+B", "[0 2; 3 5]\n", 0},
      {"A-B+A", "[3 4; 6 7]\n", 0},
      {"A-B+A-B", "[4 4; 6 6]\n", 1},
      {"A*B-A+B", "[-3 0; -6 1]\n", 1},
      {"A-B+A*B", "[1 4; 0 7]\n", 1},
      {"B-A+B-B*A", "[-2 0; -6 -6]\n", 1},
      {"A*B+B*A", "[-2 0; 0 8]\n", 2},
  };
  size_t table_peak = 0;
  for (const peak_case& c : cases) {
    std::string result;
    ASSERT_EQ(run(defs + c.expr + "\n", result), 0) << c.expr;
    EXPECT_EQ(result, c.result) << c.expr;
    if (table_peak == 0) table_peak = g_counted.peak;
    EXPECT_EQ(g_counted.peak, table_peak + c.arrays * array) << c.expr;
    matFreeAll();
    g_counted.peak = g_counted.live = 0;
  }
}

TEST_F(Solve, LongFailingExpressionsReleaseEverything) {
  std::string result;
  EXPECT_EQ(run("A=[1 2]\nB=[1; 2]\n\n" + repeat("A*B*A+", 100000) + "B", result), 100);
  EXPECT_EQ(result, "");
  matFreeAll();
  EXPECT_EQ(g_counted.live, 0u);
  EXPECT_EQ(run("A=[1 2]\nB=[1; 2]\n\n" + repeat("A*B*A+", 100000) + "A*", result), 100);
  matFreeAll();
  EXPECT_EQ(g_counted.live, 0u);
}

// Past 8,192 definitions the table is a large block, a mapping of its own.
// When the expression is then rejected, the run ends with the table still
// allocated, as the program ends right after; the leak checker must reach
// the definitions' buffers through the table wherever it lives.
TEST(SolveMemory, RejectedExpressionAfterManyDefinitionsLeaksNothing) {
  std::string text;
  for (int i = 0; i < 9000; ++i) text += "A=[" + std::to_string(i) + " 1]\n";
  text += "\nA+\n";
  string_input in(text, 1 << 16, 1 << 16);
  string_output out(1 << 12);
  EXPECT_EQ(solve(in.in, out.out), kInputErrorStatus);
#if defined(GENREF_LEAK_CHECKED)
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the definitions' buffers look unreachable";
#endif
  matFreeAll();
}

// The result line through output buffers of every size, against a plain
// formatting of the same elements.
TEST(ResultLine, SameTextThroughAnyBuffer) {
  test_rng next{77};
  const int shapes[][2] = {{0, 0}, {1, 1}, {1, 7}, {7, 1}, {3, 4}, {2, 50}, {40, 3}};
  for (const auto& shape : shapes) {
    const int rows = shape[0], cols = shape[1];
    std::vector<int32_t> data(size_t(rows) * size_t(cols) + 1);
    for (auto& x : data) x = static_cast<int32_t>(next() >> (next() % 32)) * (next() % 2 ? -1 : 1);
    data[0] = INT32_MIN;
    std::string want = "[";
    for (int i = 0; i < rows * cols; ++i) {
      if (i) want += ' ';
      want += std::to_string(data[size_t(i)]);
      if ((i + 1) % cols == 0 && i + 1 != rows * cols) want += ';';
    }
    want += "]\n";
    const mat_t m{data.data(), cols, rows, 0};
    for (size_t buffer : {16, 17, 27, 28, 29, 64, 4096}) {
      string_output sink(buffer);
      solve_write_matrix_for_test(sink.out, m);
      EXPECT_TRUE(out_finish(sink.out));
      EXPECT_EQ(sink.text, want) << rows << "x" << cols << " through " << buffer;
    }
  }
}

// The sink of a growing output, as standard output has it: every write's
// length, and the text.
struct counted_writes {
  std::vector<size_t> lengths;
  std::string text;
  static bool write(void* ctx, const char* data, size_t len) {
    auto* self = static_cast<counted_writes*>(ctx);
    self->lengths.push_back(len);
    self->text.append(data, len);
    return true;
  }
};

// A result through buffers of standard output's sizes: a short one in a
// single write from the small buffer, a large one in writes of at least a
// piece each but the last (at most one a MiB and one more), for a table
// entry, a pending sum and a sum of three terms.
TEST(ResultLine, LargeResultsGoOutInWholePieces) {
  test_rng next{31};
  struct written_case {
    int side;
    const char* expr;
    int32_t (*element)(int32_t a, int32_t b);
  };
  const written_case cases[] = {
      {3, "A", [](int32_t a, int32_t) { return a; }},
      {600, "A", [](int32_t a, int32_t) { return a; }},
      {600, "A+B", [](int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }},
      {600, "A-B+A",
       [](int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b) + uint32_t(a)); }},
  };
  for (const written_case& c : cases) {
    const size_t count = size_t(c.side) * size_t(c.side);
    std::vector<int32_t> a(count), b(count);
    for (size_t i = 0; i < count; ++i) {
      a[i] = static_cast<int32_t>(next());
      b[i] = static_cast<int32_t>(next());
    }
    auto body = [&](const std::vector<int32_t>& v, int32_t (*f)(int32_t, int32_t)) {
      std::string text;
      for (size_t i = 0; i < count; ++i) {
        text += std::to_string(f ? f(v[i], b[i]) : v[i]);
        text += (i + 1) % size_t(c.side) ? " " : i + 1 < count ? "; " : "";
      }
      return text;
    };
    const std::string input =
        "A=[" + body(a, nullptr) + "]\nB=[" + body(b, nullptr) + "]\n\n" + c.expr + "\n";
    const std::string want = "[" + body(a, c.element) + "]\n";
    string_input in(input, 1 << 16, 1 << 16);
    counted_writes sink;
    std::vector<char> small(kOutStdoutBuffer);
    output_t out;
    out_open(out, counted_writes::write, &sink, small.data(), small.size(), kOutLargeBuffer);
    ASSERT_EQ(solve(in.in, out), 0) << c.expr;
    EXPECT_TRUE(out_finish(out));
    EXPECT_EQ(out.grown, want.size() > kOutStdoutBuffer) << c.side << " " << c.expr;
    out_release(out);
    EXPECT_TRUE(sink.text == want) << c.side << " " << c.expr;
    EXPECT_LE(sink.lengths.size(), want.size() / kOutWritePiece + 1) << c.side << " " << c.expr;
    for (size_t k = 0; k + 1 < sink.lengths.size(); ++k)
      EXPECT_GE(sink.lengths[k], kOutWritePiece) << c.side << " " << c.expr << " write " << k;
  }
}

}  // namespace
