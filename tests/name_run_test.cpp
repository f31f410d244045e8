// The scanner of runs of names, every copy this processor runs, and the
// long sums that go through it, against the plain reading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "literal_solution.h"
#include "name_run.h"
#include "test_util.h"

namespace {

struct scanned_t {
  size_t pairs;
  int op;
  std::vector<uint32_t> counts;
};

scanned_t scan_with(const name_run_variant_t& v, const std::string& text, size_t pairs,
                    uint32_t names, int op) {
  std::vector<uint32_t> counts(kNameRunLetters, 5);  // counts add to what is there
  const size_t taken =
      v.scan(reinterpret_cast<const unsigned char*>(text.data()), pairs, names, counts.data(), op);
  return {taken, op, counts};
}

std::string repeat(const std::string& s, size_t n) {
  std::string r;
  for (size_t i = 0; i < n; ++i) r += s;
  return r;
}

constexpr uint32_t kABC = 0x7;  // A, B and C may stand in the run; D and others not

// Hand-worked runs, for every copy: where each stops, the operator after
// the last name taken, and the counts (from 5, modulo 2^32).
TEST(SolveNameRun, EveryScannerStopsAndCountsAsWorkedOut) {
  struct worked_t {
    std::string text;
    size_t pairs;  // offered
    int op;        // before the first name
    size_t taken;
    int op_after;
    uint32_t a, b, c;
  };
  const worked_t cases[] = {
      {"A+A+A+", 3, '+', 3, '+', 8, 5, 5},
      {"A-B+A*B+", 4, '-', 2, '+', 4, 4, 5},    // a product ends it; both after a '-'
      {"A+B-C+D+A+", 5, '+', 3, '+', 6, 6, 4},  // D may not stand in it
      {"A+ A+", 2, '+', 1, '+', 6, 5, 5},       // a blank ends it
      {"A+A\n", 2, '+', 1, '+', 6, 5, 5},       // so does the last name
      {"C+C+C+C+", 2, '+', 2, '+', 5, 5, 7},    // no more than offered
      {"", 0, '-', 0, '-', 5, 5, 5},
      {"a+A+", 2, '+', 0, '+', 5, 5, 5},
      {repeat("A-", 31) + "B+", 32, '+', 32, '+', uint32_t(5 + 1 - 30), 4, 5},
      {repeat("B+", 32) + "A-C+", 34, '-', 34, '+', 6, 5 + 30, 4},
      {repeat("A+B-", 40) + "C*", 81, '+', 80, '-', uint32_t(5 + 1 - 39), 5 + 40, 5},
      {repeat("A-", 64) + "AA", 65, '+', 64, '-', uint32_t(5 + 1 - 63), 5, 5},
  };
  variant_each_here(name_run_variant_list(), [&](const name_run_variant_t& v) {
    for (const worked_t& w : cases) {
      const scanned_t got = scan_with(v, w.text, w.pairs, kABC, w.op);
      EXPECT_EQ(got.pairs, w.taken) << v.name << " " << w.text;
      EXPECT_EQ(got.op, w.op_after) << v.name << " " << w.text;
      EXPECT_EQ(got.counts[0], w.a) << v.name << " " << w.text;
      EXPECT_EQ(got.counts[1], w.b) << v.name << " " << w.text;
      EXPECT_EQ(got.counts[2], w.c) << v.name << " " << w.text;
      for (int i = 3; i < kNameRunLetters; ++i) EXPECT_EQ(got.counts[size_t(i)], 5u) << v.name;
    }
  });
}

// Every copy against the plain one on random runs: long ones of few
// names, with now and then a character that ends them, at every offset.
TEST(SolveNameRun, EveryScannerMatchesThePlainOneOnRandomRuns) {
  const name_run_variant_t& plain = *name_run_variant_list().end()[-1].variant;
  test_rng next{2718};
  const char odd_ones[] = " \t\n*;=0aZ[\x80\xc1";
  for (int round = 0; round < 4000; ++round) {
    const uint32_t names = next() & 0x3ffffff;
    const int letters = 1 + int(next() % 26);
    std::string text;
    const size_t length = next() % 300;
    for (size_t i = 0; i < length; ++i) {
      text += char('A' + next() % letters);
      text += next() % 3 ? '+' : '-';
    }
    for (int k = int(next() % 3); k > 0 && !text.empty(); --k)
      text[next() % text.size()] = odd_ones[next() % (sizeof odd_ones - 1)];
    const size_t pairs = text.size() / 2 - (text.size() > 1 ? next() % 2 : 0);
    const int op = next() % 2 ? '+' : '-';
    const scanned_t want = scan_with(plain, text, pairs, names, op);
    variant_each_here(name_run_variant_list(), [&](const name_run_variant_t& v) {
      const scanned_t got = scan_with(v, text, pairs, names, op);
      ASSERT_EQ(got.pairs, want.pairs) << v.name << " " << text;
      ASSERT_EQ(got.op, want.op) << v.name << " " << text;
      ASSERT_EQ(got.counts, want.counts) << v.name << " " << text;
    });
  }
}

// Long sums of names, written with and without blanks, broken by
// products, names without a definition or of another size, and cut by the
// input buffer's refills anywhere: the same status and result as the
// plain reading.
TEST(SolveNameRun, LongSumsMatchAPlainReading) {
  const char* const defs[] = {
      "A=[1]\nB=[2147483647]\nC=[-7]\nD=[1 2]\n\n",
      "A=[1 2; 3 4]\nB=[-1 0; 0 2147483647]\nC=[5 6; 7 -8]\nD=[1]\nE=[1 0; 0 1]\n\n",
  };
  const char* const pieces[] = {"A",  "B",   "C", "A", "B", "A",   "A",  "A ",
                                " C", "B\n", "D", "E", "F", "B*C", "C*E"};
  test_rng next{1618};
  for (int round = 0; round < 400; ++round) {
    std::string text = defs[next() % 2];
    const size_t terms = 1 + next() % (round % 4 ? 200 : 3000);
    const bool odd_terms = next() % 2;
    for (size_t i = 0; i < terms; ++i) {
      if (i) text += next() % 3 ? '+' : '-';
      text += odd_terms ? pieces[next() % (sizeof pieces / sizeof *pieces)]
                        : pieces[next() % 6];  // names of the sum's size only
    }
    text += "\n";
    std::string want, got;
    const int want_status = literal_solve_text(text, want);
    for (size_t chunk : {size_t{7}, size_t{100}, size_t{1} << 16}) {
      ASSERT_EQ(solve_text(text, got, chunk, 1 << 12), want_status) << text;
      ASSERT_EQ(got, want) << text;
    }
  }
}

}  // namespace
