// The verdict on one run: how the program's run compares with the
// reference's outcome on the same instance; and an instance judged, the
// two outcomes with the verdict, as the pool, the shrinker, the diagnosis
// and the reports pass it on.
//
// A verdict is one row of the table `verdicts()`, whose order is the
// precedence; the enum only names them (a new verdict goes last there),
// and the columns of the class's files are fixed apart (reports/student_record.h).
#pragma once

#include <array>
#include <string>

#include "running/outcome.h"

enum class verdict_t {
  ok,
  crash,
  time_limit,
  output_limit,
  memory_limit,
  wrong_status,
  wrong_output,
  wrong_error,  // the last verdict
};
constexpr int verdict_count = static_cast<int>(verdict_t::wrong_error) + 1;

// One verdict: its name in the reports, when it applies to a run, and
// whether such a run says anything of the content (analysis/layers.h):
// a crash or a run at a limit does not.
struct verdict_row_t {
  verdict_t verdict;
  const char* name;
  bool (*applies)(const outcome_t& expected, const run_t& actual);
  bool content_read;
};

// Every verdict in order of precedence: a run gets the first that applies
// to it; ok, first, applies alone.
const std::array<verdict_row_t, verdict_count>& verdicts();

// A verdict's row, and its name.
const verdict_row_t& verdict_row(verdict_t v);
const char* verdict_name(verdict_t v);

// Whether `a` takes precedence over `b`.
bool verdict_before(verdict_t a, verdict_t b);

// An instance judged: the reference's outcome, the program's run, the verdict.
struct judged_t {
  outcome_t expected;
  run_t run;
  verdict_t verdict = verdict_t::ok;
};

// The first verdict of the table that applies to the run.
verdict_t judge_run(const outcome_t& expected, const run_t& actual);

// "SIGSEGV" and so on; "signal N" for a number without a name.
std::string signal_name(int signal);

// Two failing runs fail the same way: the same verdict, and for a crash the same signal.
bool same_failure(verdict_t a, const run_t& ra, verdict_t b, const run_t& rb);
