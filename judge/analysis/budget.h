// What a budget of time (--budget) allows one program's judging: how it is
// shared between the runs and the shrinking, when the larger instances are
// left out because the program is slow on them, and when a program that
// fails alike on every input is not run further.
#pragma once

#include <cstddef>
#include <cstdint>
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

// The smallest such size, or SIZE_MAX; `runs` holds each run's input size
// and whether it ended at the time limit.
size_t slow_input_size(std::vector<std::pair<size_t, bool>> runs);
