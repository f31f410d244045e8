// A program whose outcome changes from one run to the next: after the
// runs, every graded instance that failed is run once more, and a fixed
// sample of those that passed (every flake_sample_step-th one of the set,
// whatever the machine). Where two runs of an instance give different
// outcomes (neither at a limit of time: the time limit has its own rule),
// the program is nondeterministic, the instance is named in the results,
// and it counts as passed only when every run of it passed: the failing
// run is the one kept.
#pragma once

#include <string>

#include "judging.h"
#include "kept_runs.h"
#include "pool.h"
#include "reports/results.h"

// Every flake_sample_step-th passed graded instance, from the first, is run again.
constexpr size_t flake_sample_step = 8;

// Runs the instances again, within the cap (up to `cap_deadline`); false
// with the reason when the runs could not be made.
bool check_flakes(const judging_t& judging, pool_t& pool, double cap_deadline, runs_t& runs,
                  results_t& r, std::string& error);
