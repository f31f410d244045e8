// The failures of one program's runs: every failing instance into the
// results, the first of each verdict (and, while the budget lasts, the
// first of each group that failed) shrunk (analysis/shrinker.h) and
// diagnosed (analysis/diagnosis.h) on the pool's workers.
#pragma once

#include "judging.h"
#include "options.h"
#include "pool.h"
#include "reports/results.h"
#include "runs.h"

// Every failing instance into r.failures, the reported ones first, in
// the order of the verdicts' precedence; shrinking and diagnosis up to
// `deadline` (0: no end) beyond the reported ones.
void collect_failures(const options_t& o, const judging_t& judging, pool_t& pool, double deadline,
                      const runs_t& runs, results_t& r);
