// The runs of one program on every instance of a judging: the opening
// runs (the first graded instance of each group) together, then the rest
// in parallel on the pool's workers, within the budget and the cap
// (analysis/budget.h); a run at the time limit run again, alone, before
// it counts; and the counts of the verdicts. The memory it takes does not
// grow with the number of random instances: of those only the counts and
// the failures of the lowest numbers are kept.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "analysis/groups.h"
#include "analysis/verdict.h"
#include "judging.h"
#include "options.h"
#include "pool.h"
#include "reports/results.h"

// The failing random instances kept, those of the lowest numbers, besides
// the first of each verdict.
constexpr size_t kept_random_failures = 1000;

// What the runs of one program found. Outputs are kept in full only for
// the first failure of each verdict.
struct runs_t {
  // Per named instance (instances/instances.h): its run, whether it was
  // run, how it scored.
  std::vector<judged_t> all;
  std::vector<char> done;
  std::vector<instance_score_t> scores;
  // The failing random instances kept, by their position in the list.
  std::map<size_t, judged_t> random_failures;

  // Every failing instance kept, in the order of the list.
  std::vector<std::pair<size_t, const judged_t*>> failing() const;
};

// Judges every instance into `runs` and r's counts, skips and time; "" or
// the error. The graded instances are all run unless the program fails
// on every input or the cap (up to `cap_deadline`) is reached; the
// others while `explore_deadline` lasts (0: no end). An interrupted
// judging (util/interrupt.h) ends with the runs under way.
std::string run_instances(const options_t& o, const judging_t& judging, pool_t& pool,
                          double explore_deadline, double cap_deadline, results_t& r, runs_t& runs);
