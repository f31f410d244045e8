// Shrinking a failing instance to a small one that fails the same way.
// Candidates are cut along the instance's structure (structure.h), the
// largest cuts first: all matrices to 1 x 1, canonical white space, all
// numbers 0 or 1; then dropping definitions, terms and factors; reducing a
// size shared by several matrices (so that products and sums still fit);
// cutting rows and columns; making numbers small; removing white space;
// renaming to A, B, C; and, for text that fits no structure, dropping
// lines and runs of characters. A candidate is taken when it still fails
// the same way and is shorter (or as long and earlier in byte order, which
// favours small digits and early letters); after each taken candidate the
// passes start again. Candidates are judged in batches, one per worker,
// and the first of a batch that still fails (in candidate order) is taken,
// so that the result does not depend on which worker finished first.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pool.h"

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

// Judges a batch of candidates; false when judging is no longer possible.
using batch_judge_t = std::function<bool(const std::vector<std::string>&, std::vector<judged_t>&)>;
// Whether a candidate's run fails the same way as the original's.
using same_failure_t = std::function<bool(const judged_t&)>;

struct shrink_result_t {
  std::string text;  // the smallest failing instance found
  judged_t judged;   // its expected outcome and run
  int runs = 0;
  double seconds = 0;
  bool bounded = false;  // stopped by the bounds before every pass was tried
};

shrink_result_t shrink(const std::string& text, const judged_t& judged, const batch_judge_t& judge,
                       const same_failure_t& same, size_t batch_size, int max_runs,
                       double max_seconds);

// Every candidate of every pass for `text`, in the order they are tried
// (for the tests).
std::vector<std::string> shrink_candidates(const std::string& text);
