// The verdict on one run: how the program's run compares with the
// reference's outcome on the same instance; and an instance judged, the
// two outcomes with the verdict, as the pool, the shrinker, the diagnosis
// and the reports pass it on.
#pragma once

#include <string>

#include "running/outcome.h"

// In order of precedence: when several apply, the first of them is given
// (after ok, which applies alone).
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

const char* verdict_name(verdict_t v);

// An instance judged: the reference's outcome, the program's run, the verdict.
struct judged_t {
  outcome_t expected;
  run_t run;
  verdict_t verdict = verdict_t::ok;
};

verdict_t judge_run(const outcome_t& expected, const run_t& actual);

// "SIGSEGV" and so on; "signal N" for a number without a name.
std::string signal_name(int signal);

// Two failing runs fail the same way: the same verdict, and for a crash the same signal.
bool same_failure(verdict_t a, const run_t& ra, verdict_t b, const run_t& rb);
