// The runs of one program on every instance of a judging: the opening
// runs (the first graded instance of each group) together, then the rest
// in parallel on the pool's workers, within the budget and the cap
// (analysis/budget.h); a run that the wall-clock backstop ended while its
// processor time was under the limit run again, alone, before it counts
// (one that used up its processor time counts at once); and the counts of
// the verdicts, kept as kept_runs.h says.
#pragma once

#include <string>

#include "analysis/groups.h"
#include "analysis/verdict.h"
#include "judging.h"
#include "kept_runs.h"
#include "options.h"
#include "pool.h"
#include "reports/results.h"

// Judges every instance into `runs` and r's counts, skips and time; "" or
// the error. The graded instances are all run unless the program fails
// on every input or the cap (up to `cap_deadline`) is reached; the
// others while `explore_deadline` lasts (0: no end). An interrupted
// judging (util/interrupt.h) ends with the runs under way.
std::string run_instances(const options_t& o, const judging_t& judging, pool_t& pool,
                          double explore_deadline, double cap_deadline, results_t& r, runs_t& runs);
