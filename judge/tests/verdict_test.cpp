// Verdicts and their precedence.
#include <gtest/gtest.h>

#include <csignal>

#include "analysis/verdict.h"

// Each row holds an outcome (output, error text, exit status, signal) with the limit flags set on
// the run, and the one verdict that must win. The expected outcome is fixed, so only the run
// varies.
TEST(Verdict, Precedence) {
  outcome_t expected{"[1]\n", "", 0, 0};
  struct row {
    outcome_t actual;
    bool time, output, memory;
    verdict_t verdict;
  };
  // The rows pin the order between causes that hold at once: SIGSEGV beats the time and memory
  // flags, and time beats output. A refused allocation counts only if the result is not right;
  // then status comes before output, and output before error text, as "[2]" with "x" and status 1
  // shows.
  const row rows[] = {
      {{"[1]\n", "", 0, 0}, false, false, false, verdict_t::ok},
      {{"[1]\n", "", 0, 0}, false, false, true, verdict_t::ok},  // refused, but it coped
      {{"", "", 0, SIGSEGV}, true, false, true, verdict_t::crash},
      {{"", "", 0, SIGKILL}, true, true, false, verdict_t::time_limit},  // the judge's own kill
      {{"", "", 0, SIGXCPU}, true, false, false, verdict_t::time_limit},
      {{"[1]\n", "", 0, 0}, true, false, false, verdict_t::time_limit},  // right, but too slow
      {{"777", "", 0, SIGKILL}, false, true, false, verdict_t::output_limit},
      {{"", "", 0, SIGXFSZ}, false, true, false, verdict_t::output_limit},
      {{"", "out of memory\n", 3, 0}, false, false, true, verdict_t::memory_limit},
      {{"[2]\n", "x", 1, 0}, false, false, false, verdict_t::wrong_status},
      {{"[2]\n", "x", 0, 0}, false, false, false, verdict_t::wrong_output},
      {{"[1]\n", "x", 0, 0}, false, false, false, verdict_t::wrong_error},
  };
  for (const auto& r : rows) {
    run_t run;
    run.outcome = r.actual;
    run.time_exceeded = r.time;
    run.output_exceeded = r.output;
    run.memory_refused = r.memory;
    EXPECT_EQ(verdict_name(judge_run(expected, run)), std::string(verdict_name(r.verdict)))
        << r.actual.out << " signal " << r.actual.signal;
  }
}

TEST(Verdict, SignalNames) {
  EXPECT_EQ(signal_name(SIGSEGV), "SIGSEGV");
  EXPECT_EQ(signal_name(SIGABRT), "SIGABRT");
  EXPECT_EQ(signal_name(77), "signal 77");
}

TEST(Verdict, TableHasEveryVerdictOnceOkFirst) {
  // The table is the precedence: every verdict in it once, ok first, and a
  // last row that takes whatever no other row took.
  std::array<int, verdict_count> seen{};
  for (const auto& row : verdicts()) ++seen[static_cast<size_t>(row.verdict)];
  for (int n : seen) EXPECT_EQ(n, 1);
  EXPECT_EQ(verdicts()[0].verdict, verdict_t::ok);
  EXPECT_TRUE(verdicts().back().applies(outcome_t{}, run_t{}));
}
