// What the time of one program's judging allows: the graded set is run
// whole unless the program fails alike on every input or the cap (--cap)
// is reached; the budget (--budget) covers only what does not score: the
// runs on other instances (its share), which leave out the larger sizes
// once the program is slow on them, and the shrinking and diagnosis.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The share of the budget for the runs on instances; the rest is for
// shrinking and diagnosing what failed.
constexpr double budget_share_of_runs = 0.85;

// A program whose first runs (at least this many: the first instance of
// each graded group, else the first instances) all fail with the same
// outcome fails on every input: it is not run further.
constexpr uint64_t runs_to_fail_every_input = 8;
// The lines of standard error shown for such a program.
constexpr size_t every_input_lines = 5;

// Once this many runs ended at the time limit, and they are at least half
// of the runs on instances of some size or larger, the instances of that
// size or larger are not run.
constexpr uint64_t time_limits_before_skipping = 3;

// Every run that the wall-clock backstop ended with its processor time
// under the limit is run again, alone, before it counts (one that used up
// its processor time is a time-limit as it is); on instances that do not
// score, only until this many were confirmed so.
constexpr uint64_t time_limits_confirmed_enough = 3;

// The smallest such size, or SIZE_MAX; `runs` holds each run's input size
// and whether it ended at the time limit.
size_t slow_input_size(std::vector<std::pair<size_t, bool>> runs);

// Why an instance is not run, if it is not.
enum class not_run_t { run, fails_every_input, cap, budget, slow };

// The moment of the judging and what is known of the program by then.
struct run_clock_t {
  double now = 0;
  double cap_deadline = 0;      // the cap, less a run's time
  double explore_deadline = 0;  // the budget's share for the runs; 0 for none
  bool fails_every_input = false;
  size_t slow_bytes = SIZE_MAX;  // slow_input_size so far
};

// Whether an instance of `bytes` is run: a graded one always, within the cap.
not_run_t why_not_run(const run_clock_t& c, bool graded, size_t bytes);

// Whether a run that ended at the time limit is run again, alone, before
// it counts: a graded one within the cap; another one also within the
// budget's share for the runs, and only while fewer than
// time_limits_confirmed_enough were confirmed so.
bool confirm_time_limit(const run_clock_t& c, bool graded, uint64_t confirmed);

// The instances not run, by why.
struct skipped_t {
  uint64_t fails_every_input = 0, cap = 0, budget = 0, slow = 0;
  // One more not run for `why` (anything but not_run_t::run).
  void note(not_run_t why);
  uint64_t total() const { return fails_every_input + cap + budget + slow; }
};

// Why instances were not run, in words, "; " between the reasons; "" when
// every one ran. `cap` and `budget` are the options' seconds, `slow_bytes`
// the size from which on they were too slow, after `timed_out` runs at the
// time limit.
std::string skipped_text(const skipped_t& s, double cap, double budget, size_t slow_bytes,
                         uint64_t timed_out);
