// The runs of one program on every instance of a judging: the opening
// runs (the first graded instance of each group) together, then the rest
// in parallel on the pool's workers, within the budget and the cap
// (analysis/budget.h); a run that the wall-clock backstop ended while its
// processor time was under the limit run again, alone, before it counts
// (one that used up its processor time counts at once); graded instances
// run a second time to tell a program whose outcome changes (flakes.h);
// and the counts of the verdicts, kept as kept_runs.h says.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "analysis/groups.h"
#include "analysis/verdict.h"
#include "judging.h"
#include "kept_runs.h"
#include "options.h"
#include "pool.h"
#include "reports/results.h"

// When the runs end, and who counts them.
struct runs_bounds_t {
  double explore_deadline = 0;              // the runs on instances that do not score (0: no end)
  double cap_deadline = 0;                  // every run
  std::atomic<uint64_t>* judged = nullptr;  // the instances judged so far, when given
};

// Judges every instance into `runs` and r's counts, skips and time; "" or
// the error. The graded instances are all run unless the program fails
// on every input or the cap is reached; the others while the explore
// deadline lasts. An interrupted judging (util/interrupt.h) ends with the
// runs under way.
std::string run_instances(const options_t& o, const judging_t& judging, pool_t& pool,
                          const runs_bounds_t& bounds, results_t& r, runs_t& runs);
