// Hostile and huge input through the built program: every run must end with
// a result and status 0, the error message and status 100, or the
// out-of-memory report and status 255, with nothing else written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace {

const char kError[] = "Error: Chybny vstup!\n";

std::string repeat(const std::string& s, size_t n) {
  std::string r;
  r.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) r += s;
  return r;
}

void expect_result(const std::string& input, const std::string& output, const std::string& what) {
  run_result r = run_solution(input);
  EXPECT_EQ(r.status, 0) << what;
  EXPECT_EQ(r.err, "") << what;
  EXPECT_TRUE(r.out == output) << what << ": output of " << r.out.size() << " bytes differs";
}

void expect_rejected(const std::string& input, const std::string& what) {
  run_result r = run_solution(input);
  EXPECT_EQ(r.status, 100) << what;
  EXPECT_EQ(r.err, kError) << what;
  EXPECT_EQ(r.out, "") << what;
}

TEST(Hostile, BinaryBytesAnywhere) {
  const std::string valid = "A=[1 2]\nB=[3 4]\n\nA+B\n";
  // A NUL, a byte above 127 or a control byte in place of any character,
  // or inserted before it, is rejected: none of them is white space.
  for (size_t i = 0; i < valid.size(); ++i) {
    for (char bad : {'\0', '\x80', '\xff', '\x01', '\x7f'}) {
      std::string replaced = valid;
      replaced[i] = bad;
      std::string inserted = valid.substr(0, i) + bad + valid.substr(i);
      for (const std::string& input : {replaced, inserted}) {
        run_result r = run_solution(input);
        EXPECT_EQ(r.status, 100) << "byte " << int(bad) << " at " << i;
        EXPECT_EQ(r.err, kError);
        EXPECT_EQ(r.out, "");
      }
    }
  }
  expect_rejected(valid.substr(0, valid.size() - 1) + '\0', "NUL after the last name");
  expect_rejected("\xc1=[1]\n\n\xc1", "byte above 127 as a name");
  expect_rejected("A=[1]\n\n\xc1", "byte above 127 in the expression");
  expect_rejected(repeat(std::string("\0\xff\x80", 3), 1000), "binary garbage");
}

TEST(Hostile, InputEndingAtEveryPoint) {
  const std::string defs = "A=[1 2; 3 4]\nB=[-5 6; 7 8]\n\n";
  const std::string expr = "A * B -\tA\n";
  const std::string full = defs + expr;
  for (size_t len = 0; len <= full.size(); ++len) {
    std::string prefix = full.substr(0, len);
    std::string rest = len > defs.size() ? prefix.substr(defs.size()) : "";
    // The prefixes that end after a complete name of the expression.
    const char* result = nullptr;
    if (rest == "A" || rest == "A ") result = "[1 2; 3 4]\n";
    if (rest == "A * B" || rest == "A * B ") result = "[9 22; 13 50]\n";
    if (rest == "A * B -\tA" || rest == "A * B -\tA\n") result = "[8 20; 10 46]\n";
    run_result r = run_solution(prefix);
    EXPECT_EQ(r.status, result ? 0 : 100) << "prefix of " << len;
    EXPECT_EQ(r.out, result ? result : "") << "prefix of " << len;
    EXPECT_EQ(r.err, result ? "" : kError) << "prefix of " << len;
  }
}

TEST(Hostile, LongBlankRunsAndHugeNumbers) {
  const std::string blanks = repeat(" \t", 500000);
  expect_result("A=[1]\n" + blanks + "\nA", "[1]\n", "a million blanks ending the definitions");
  expect_result("A=[1" + blanks + "2]\n\n" + blanks + "A" + blanks, "[1 2]\n",
                "a million blanks inside a definition and the expression");
  expect_rejected(blanks + "\n" + "A", "a million blanks, no definitions");
  expect_result("A=[" + std::string(100000, '9') + " -" + std::string(100000, '9') + " " +
                    std::string(100000, '0') + "7]\n\nA",
                "[-1 0 7]\n", "numbers of 100000 digits");
}

TEST(Hostile, TenMillionNumbersInOneDefinition) {
  const size_t n = 10000000;
  std::string ones = "[" + repeat("1 ", n - 1) + "1]\n";
  expect_result("A=[" + repeat("1 ", n) + "]\n\nA", ones, "one line");
  expect_result("A=[" + repeat("1\n", n) + "]\n\nA", ones, "over many lines");
  expect_result("A=[" + repeat("1;", n - 1) + "1]\n\nA", "[" + repeat("1; ", n - 1) + "1]\n",
                "ten million rows");
  expect_rejected("A=[" + repeat("1 ", n) + "2;3]\n\nA", "a short second row");
}

TEST(Hostile, ManyDefinitionsAndOperands) {
  expect_result(repeat("A=[1]\n", 100000) + "B=[2]\n\nA+B*A", "[3]\n",
                "100000 definitions of one letter");
  expect_result(repeat("A=[1]\n", 100000) + "B=[2]\n\n" + repeat("B+", 1000000) + "A",
                "[2000001]\n", "a million lookups past 100000 entries");
  const size_t n = 10000000;
  expect_result("A=[1 1; 0 1]\n\n" + repeat("A*", n - 1) + "A", "[1 10000000; 0 1]\n",
                "a product of ten million factors");
  expect_result("A=[1 -1]\n\n" + repeat("A+", n / 2) + repeat("A-", n / 2) + "A", "[1 -1]\n",
                "a sum of ten million terms");
  expect_rejected("A=[1 -1]\nB=[1]\n\n" + repeat("A+", n) + "B",
                  "ten million terms, last one too small");
}

// Exhausted memory ends the run with the report of the allocation that
// failed and status 255, nothing on standard output.
TEST(Hostile, OutOfMemory) {
#if defined(GENREF_SANITIZED)
  GTEST_SKIP() << "the sanitizers' shadow memory needs the address space";
#else
  if (!program_runs_natively()) GTEST_SKIP() << "limits do not reach an emulated program";
  auto expect_oom = [](const std::string& input, size_t limit, const char* site,
                       const std::string& what) {
    run_result r =
        run_program(program_path(), program_path(), {}, input, stdin_mode::text, "", limit);
    EXPECT_EQ(r.status, 255) << what;
    EXPECT_EQ(r.err, site) << what;
    EXPECT_EQ(r.out, "") << what;
  };
  const char kLoad[] = "ERROR: malloc fail: matLoadAdd() line 257 in tamrilo8-hw12k-genref\n";
  const char kInit[] = "ERROR: malloc fail: matInit() line 172 in tamrilo8-hw12k-genref\n";
  // A definition whose buffer cannot grow past the limit.
  expect_oom("A=[" + repeat("1 ", 30000000) + "]\n\nA", size_t{100} << 20, kLoad,
             "a definition larger than the address space");
  // A product larger than the limit.
  const std::string col = "A=[" + repeat("1;", 19999) + "1]\n";
  const std::string row = "B=[" + repeat("1 ", 19999) + "1]\n";
  expect_oom(col + row + "\nA*B", size_t{200} << 20, kInit, "a product larger than the limit");
  // A product after a sum, and a product larger than this machine's memory
  // (100000 x 1 times 1 x 100000: 40 GB; the limit makes the outcome the
  // same whatever the system's overcommit setting).
  expect_oom(col + row + "C=[" + repeat("1;", 19999) + "1]\n\nA+C+A*B", size_t{200} << 20, kInit,
             "a product after a sum");
  const std::string col100k = "A=[" + repeat("1;", 99999) + "1]\n";
  const std::string row100k = "B=[" + repeat("1 ", 99999) + "1]\n";
  expect_oom(col100k + row100k + "\nA*B", size_t{8} << 30, kInit, "a 100000 x 100000 product");
#endif
}

}  // namespace
