// The diagnosis names a wrong reading only when it gives exactly the
// program's outcome, and says nothing when none does.
#include <gtest/gtest.h>

#include <algorithm>

#include "analysis/diagnosis.h"
#include "oracles/model.h"

namespace {

// Judges a made-up outcome against the model's own result for the text under the default reading,
// then asks for the diagnosis. No program is run, and the null third argument gives diagnose no
// way to try variants of the input, so the answer rests on this one outcome.
std::string diagnosis_of(const std::string& text, const outcome_t& actual) {
  judged_t j;
  j.expected = model_outcome(model_evaluate(text, reading_t{}));
  j.run.outcome = actual;
  // The verdict is computed from the two fields set above, so both must be filled in first.
  j.verdict = judge_run(j.expected, j.run);
  return diagnose(text, j, nullptr);
}

}  // namespace

TEST(Diagnosis, OnlyWhatWasChecked) {
  const char* error = "Error: Chybny vstup!\n";
  struct row {
    const char* text;
    outcome_t actual;
    const char* diagnosis;  // "" for none
  };
  // Each outcome lists standard output, standard error, exit status and signal number, in that
  // order. The numbers in a row must separate the readings. With A=1, B=0, C=0, A-B*C is 1, but
  // (1-0)*0 gives the 0 of the first row. With 9, 5, 3, A-B-C is 1 from the left and 9-(5-3)=7
  // from the right.
  const row rows[] = {
      {"A=[1]\nB=[0]\nC=[0]\n\nA-B*C\n", {"[0]\n", "", 0, 0}, "without operator precedence"},
      {"A=[1]\nB=[0]\nC=[0]\n\nA-B*C\n", {"[7]\n", "", 0, 0}, ""},
      {"A=[1]\nB=[0]\nC=[0]\n\nA-B*C\n", {"[0]\n", "", 1, 0}, ""},  // two faults at once
      {"A=[2147483647]\n\nA+A\n", {"[4294967294]\n", "", 0, 0}, "64 bits"},
      {"A=[1]\nA=[2]\n\nA\n", {"[2]\n", "", 0, 0}, "last definition"},
      {"A=[1]\n\nA + A\n", {"", error, 100, 0}, "rejects blanks or tabs"},
      {"A=[1]\n\nA\n", {"[1]", "", 0, 0}, "lacks its final newline"},
      {"A=[1]\n\nA\n", {"[1]\r\n", "", 0, 0}, "carriage return"},
      {"A=[1 2]\n\nA\n", {"[1  2]\n", "", 0, 0}, "blanks in the result line differ"},
      {"A\n", {error, "", 100, 0}, "error message on standard output"},
      {"A\n",
       {"", error, 1, 0},
       "only the exit status differs: 1 where the reference exits with 100"},
      {"A=[1 2]\n\nA*A\n",
       {"", "", 0, 11},
       "does not check a product's sizes: crashes (SIGSEGV) on a product that does not fit"},
      {"A=[1 2]\n\nA*A\n",
       {"", "", 0, 6},
       "the reference rejects this input: line 3: a product of a 1x2 and a 1x2"},
      {"A=[1]\nB=[0]\nC=[0]\n\nA-B-C\n", {"[5]\n", "", 0, 0}, ""},
      {"A=[9]\nB=[5]\nC=[3]\n\nA-B-C\n", {"[7]\n", "", 0, 0}, "evaluates - from the right"},
      {"A=[1 2 3]\n\nA\n", {"[1; 2; 3]\n", "", 0, 0}, "writes a 1 x n result as n x 1"},
      {"A=[1]\n\nA\n", {"", error, 100, 0}, "rejects this input, which the reference accepts"},
      {"A=[1]\n\nA*\n",
       {"", "Traceback (most recent call last):\n  File \"m.py\", line 9, in term\nIndexError: x\n",
        1, 0},
       "ended with an uncaught exception: IndexError: x (m.py, line 9, in term); the reference "
       "rejects this input: line "},
  };
  for (const auto& r : rows) {
    std::string d = diagnosis_of(r.text, r.actual);
    // An empty expectation needs its own exact comparison: find("") succeeds at position 0 of
    // every string, so the substring check would pass whatever was diagnosed.
    if (*r.diagnosis)
      EXPECT_NE(d.find(r.diagnosis), std::string::npos) << r.text << " -> " << d;
    else
      EXPECT_EQ(d, "") << r.text;
  }
  // A fault that the filter does not allow (one that does not explain the
  // instance a shrunk one came from) is not named.
  judged_t j;
  const std::string text = "A=[1]\n\nA\n";
  // Built by hand instead of through diagnosis_of, because that helper has no parameter for the
  // filter.
  j.expected = model_outcome(model_evaluate(text, reading_t{}));
  j.run.outcome = {"[1]", "", 0, 0};
  j.verdict = judge_run(j.expected, j.run);
  EXPECT_EQ(diagnose(text, j, nullptr), "the result line lacks its final newline");
  // Same judged run as the line before, so the filter that refuses everything is the sole reason
  // the text becomes empty.
  EXPECT_EQ(diagnose(text, j, nullptr, [](uint32_t) { return false; }), "");
}

// The experiments behind a crash, a run into the time limit and a
// rejection: a stand-in program judged on the instance and its variants.
TEST(Diagnosis, NamesTheConstruct) {
  const outcome_t rejected = {"", "Error: Chybny vstup!\n", 100, 0};
  struct row {
    const char* text;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    bool (*trips)(const std::string&);  // the stand-in's fault shows on this input
    outcome_t faulty;                   // and gives this
    // When set, inputs that trip the fault are also marked as having exceeded the time limit.
    bool slow;
    const char* diagnosis;
  };
  const row rows[] = {
      // A fault of the catalogue, in its words.
      {"A=[+1 2]\n\nA\n", [](const std::string& t) { return t.find('+') != std::string::npos; },
       rejected, false, "rejects a + sign before a number, which the reference accepts"},
      {"A=[]\nB=[1]\n\nB\n",
       [](const std::string& t) { return t.find("[]") != std::string::npos; },
       {"", "", 0, 8},
       false,
       "crashes (SIGFPE) on an empty matrix"},
      // Where none explains it, the experiments.
      {"A=[007]\n\nA\n", [](const std::string& t) { return t.find("00") != std::string::npos; },
       rejected, false, "rejects leading zeros in a number"},
      {"A=[1\v2]\n\nA\n", [](const std::string& t) { return t.find('\v') != std::string::npos; },
       rejected, false,
       "rejects a vertical tab or form feed, which the reference accepts: the same instance "
       "without it passes"},
      {"Z=[1]\n\nZ\n",
       [](const std::string& t) { return t.find('Z') != std::string::npos; },
       {"", "", 0, 11},
       false,
       "crashes (SIGSEGV) on the letter Z"},
      {"A=[1\t2]\n\nA\n",
       [](const std::string& t) { return t.find('\t') != std::string::npos; },
       {"", "", 0, 11},
       false,
       "crashes (SIGSEGV) on a tab: the same instance without it passes"},
      {"A=[1]\n\nA",
       [](const std::string& t) { return t.back() != '\n'; },
       {"", "", 0, 9},
       true,
       "hangs at the end of the input: the same instance with a newline at its end passes"},
      {"A=[1]\nB=[2]\nC=[3]\n\nA\n",
       [](const std::string& t) { return std::count(t.begin(), t.end(), '[') > 2; },
       {"", "", 0, 9},
       true,
       "slow on larger inputs: runs into the time limit on this instance of 3 numbers and ends in "
       "time with its "
       "last definition dropped (2 numbers)"},
  };
  for (const auto& r : rows) {
    auto run = [&](const std::string& text) {
      judged_t j;
      j.expected = model_outcome(model_evaluate(text, reading_t{}));
      // An input that does not trip the fault gets exactly the expected outcome. In the last row
      // the three '[' exceed 2 and trip it; with the last definition dropped, two remain and the
      // variant passes.
      j.run.outcome = r.trips(text) ? r.faulty : j.expected;
      j.run.time_exceeded = r.slow && r.trips(text);
      j.verdict = judge_run(j.expected, j.run);
      return j;
    };
    const judged_t j = run(r.text);
    // A row whose own text does not show its fault would leave nothing to diagnose. ASSERT leaves
    // the whole test here, so later rows are not tried.
    ASSERT_NE(j.verdict, verdict_t::ok) << r.text;
    // The callback lets diagnose judge texts of its own making: it stores the result in out and
    // returns true every time.
    const std::string d = diagnose(r.text, j, [&](const std::string& text, judged_t& out) {
      out = run(text);
      return true;
    });
    // Matches a substring, so a row may give just the part of the wording it cares about.
    EXPECT_NE(d.find(r.diagnosis), std::string::npos) << r.text << " -> " << d;
  }
}
