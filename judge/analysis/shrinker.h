// Shrinking a failing instance to a small one that fails the same way: an
// engine that knows only the candidates (shrink_passes.h) and a predicate,
// "this candidate still fails the same way", asked of a batch of
// candidates at once so that they can be judged in parallel.
//
// A candidate is taken when the predicate holds for it and it is shorter
// (or as long and earlier in byte order, which favours small digits and
// early letters); after each taken candidate the passes start again. Of a
// batch, the first candidate (in candidate order) for which the predicate
// holds is taken, so that the result depends neither on the batch size
// nor on which worker finished first.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "analysis/verdict.h"

// The bounds of one shrinking: runs of the program, and time, counted in
// run time limits (so that a program that hangs on every candidate costs
// a few rounds of the time limit), with a floor for quick programs.
constexpr int shrink_max_runs = 400;
constexpr double shrink_time_limits = 5;
constexpr double shrink_min_seconds = 2;
inline double shrink_max_seconds(double time_limit) {
  return time_limit * shrink_time_limits > shrink_min_seconds ? time_limit * shrink_time_limits
                                                              : shrink_min_seconds;
}

struct shrink_bounds_t {
  size_t batch_size = 1;  // candidates asked about at once
  int max_runs = shrink_max_runs;
  double max_seconds = shrink_min_seconds;
};

// The predicate in its batch form: sets `first` to the position of the
// first candidate that still fails the same way, or to the number of
// candidates when none does. False when candidates can no longer be
// judged (the shrinking then ends where it is).
using first_failing_t =
    std::function<bool(const std::vector<std::string>& candidates, size_t& first)>;

struct shrink_result_t {
  std::string text;  // the smallest failing instance found
  int runs = 0;      // candidates judged
  double seconds = 0;
  bool bounded = false;  // stopped by the bounds before every pass was tried
};

shrink_result_t shrink(const std::string& text, const first_failing_t& first_failing,
                       const shrink_bounds_t& bounds);

// The predicate for the judge's failures: `judge` judges a batch of
// candidates (false when it cannot), `same` tells a run that fails the same
// way as the original; `keeps`, when given, tells a candidate that keeps
// what the failure is about (a group's construct): one that does not is
// not judged and does not count as failing the same way. The judged run
// of the candidate it names is kept in `taken`, which so holds the shrunk
// instance's run at the end.
using batch_judge_t = std::function<bool(const std::vector<std::string>&, std::vector<judged_t>&)>;
using same_failure_t = std::function<bool(const judged_t&)>;
using keeps_t = std::function<bool(const std::string&)>;
first_failing_t failing_the_same_way(const batch_judge_t& judge, const same_failure_t& same,
                                     judged_t& taken, const keeps_t& keeps = nullptr);
