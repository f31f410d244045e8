// What is kept of many random runs: the failures of the lowest numbers,
// whatever order the runs end in, and the first of each verdict however
// high its number; its outputs in full, the others' cut; the counts of
// every run, and a run taken back before it is run again.
#include <gtest/gtest.h>

#include "judging.h"
#include "kept_runs.h"

namespace {

judged_t failing(verdict_t v) {
  judged_t j;
  j.verdict = v;
  j.run.outcome.out = std::string(outcome_kept_bytes * 2, 'x');
  j.run.wall_seconds = 0.5;
  return j;
}

}  // namespace

TEST(KeptRuns, FlatInTheRandomInstances) {
  options_t o;
  o.count = 3 * kept_random_failures;
  o.no_corpus = true;
  o.per_group = 1;
  judging_t judging;
  std::string error;
  ASSERT_TRUE(prepare_judging(o, 1, judging, error)) << error;
  const size_t named = judging.instances.named(), crash = named + o.count - 10;
  ASSERT_EQ(judging.instances.size(), named + o.count);
  runs_t runs;
  kept_runs_t kept(judging, runs);
  for (size_t i = judging.instances.size(); i-- > named;)  // the highest numbers end first
    kept.keep(i, failing(i == crash ? verdict_t::crash : verdict_t::wrong_output));
  kept.keep(0, judged_t{});
  // The first of each verdict (a wrong output at the lowest number, the
  // crash), and the kept_random_failures lowest besides.
  ASSERT_EQ(runs.random_failures.size(), kept_random_failures + 2);
  EXPECT_EQ(runs.random_failures.begin()->first, named);
  EXPECT_EQ(std::prev(runs.random_failures.end(), 2)->first, named + kept_random_failures);
  EXPECT_TRUE(runs.random_failures.count(crash));
  // The first of each verdict in full, the others cut.
  EXPECT_FALSE(runs.random_failures[named].run.outcome.cut);
  EXPECT_FALSE(runs.random_failures[crash].run.outcome.cut);
  EXPECT_TRUE(runs.random_failures[named + 1].run.outcome.cut);
  EXPECT_EQ(runs.failing().size(), kept_random_failures + 2);
  results_t r;
  kept.count(r);
  EXPECT_EQ(r.instances, o.count + 1);
  EXPECT_EQ(r.random_judged, o.count);
  EXPECT_EQ(r.random_failed, o.count);
  EXPECT_EQ(r.counts[static_cast<size_t>(verdict_t::crash)], 1u);
  EXPECT_EQ(r.graded_judged, 1u);
  EXPECT_EQ(r.graded_failed, 0u);
  // Taken back, and run again with another verdict.
  kept.forget(crash);
  kept.keep(crash, judged_t{});
  EXPECT_FALSE(runs.random_failures.count(crash));
  results_t again;
  kept.count(again);
  EXPECT_EQ(again.instances, o.count + 1);
  EXPECT_EQ(again.counts[static_cast<size_t>(verdict_t::crash)], 0u);
  EXPECT_EQ(again.random_failed, o.count - 1);
}
