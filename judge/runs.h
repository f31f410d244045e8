// The runs of one program on every instance of a judging: the opening
// runs (the first graded instance of each group) together, then the rest
// in parallel on the pool's workers, within the budget and the cap
// (analysis/budget.h); a run at the time limit run again, alone, before
// it counts; graded instances run a second time to tell a program whose
// outcome changes (flakes.h); and the counts of the verdicts.
#pragma once

#include <string>
#include <vector>

#include "analysis/groups.h"
#include "analysis/verdict.h"
#include "judging.h"
#include "options.h"
#include "pool.h"
#include "reports/results.h"

// What the runs of one program found, instance by instance.
struct runs_t {
  std::vector<judged_t> all;  // outputs kept in full only for the first failure of each verdict
  std::vector<char> done;
  std::vector<instance_score_t> scores;
};

// Judges every instance into `runs` and r's counts, skips and time; "" or
// the error. The graded instances are all run unless the program fails
// on every input or the cap (up to `cap_deadline`) is reached; the
// others while `explore_deadline` lasts (0: no end).
std::string run_instances(const options_t& o, const judging_t& judging, pool_t& pool,
                          double explore_deadline, double cap_deadline, results_t& r, runs_t& runs);
