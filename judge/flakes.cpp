#include "flakes.h"

#include <climits>

#include "util/clock.h"
#include "util/interrupt.h"

namespace {

// The graded instances to run again: each that failed within the time
// limit, and every flake_sample_step-th that passed.
std::vector<size_t> second_runs(const judging_t& judging, const runs_t& runs) {
  std::vector<size_t> again;
  size_t passed = 0;
  for (size_t i = 0; i < runs.all.size(); ++i) {
    if (!judging.graded(i) || !runs.done[i] || runs.all[i].run.time_exceeded) continue;
    if (runs.all[i].verdict != verdict_t::ok || passed++ % flake_sample_step == 0)
      again.push_back(i);
  }
  return again;
}

// Whether two runs of one instance gave different outcomes (their whole
// streams compared, by their digests where only a prefix is kept).
bool differ(const judged_t& first, const judged_t& second) {
  if ((first.verdict == verdict_t::ok) != (second.verdict == verdict_t::ok)) return true;
  if (first.verdict == verdict_t::ok) return false;
  return first.verdict != second.verdict || !same_outcome(first.run.outcome, second.run.outcome);
}

}  // namespace

bool check_flakes(const judging_t& judging, pool_t& pool, double cap_deadline, runs_t& runs,
                  results_t& r, std::string& error) {
  if (r.fails_every_input || interrupted() || now() >= cap_deadline) return true;
  const std::vector<size_t> again = second_runs(judging, runs);
  std::vector<std::string> texts;
  for (size_t i : again) texts.push_back(judging.instances.text(i));
  std::vector<judged_t> second;
  if (!again.empty() && !pool.judge_batch(texts, second, error)) return false;
  for (size_t k = 0; k < again.size(); ++k) {
    const size_t i = again[k];
    judged_t& first = runs.all[i];
    if (second[k].run.time_exceeded || !differ(first, second[k])) continue;
    r.flakes.push_back({judging.instances.id(i), texts[k], first.verdict, second[k].verdict});
    if (first.verdict != verdict_t::ok) continue;
    // Passed once and failed once: it counts as failed, on the failing run.
    runs.scores[i] = score_of(second[k]);
    add_faults(runs.scores[i], texts[k], second[k]);
    first = second[k];
  }
  return true;
}
