#include "failures.h"

#include <algorithm>
#include <climits>

#include "analysis/catalogue.h"
#include "analysis/diagnosis.h"
#include "analysis/shrinker.h"
#include "util/clock.h"
#include "util/interrupt.h"

namespace {

// Shrinks (unless --no-shrink, or the program fails on every input) and
// diagnoses one failure, within the budget up to `deadline`.
void examine(const options_t& o, pool_t& pool, double deadline, const results_t& r, failure_t& f) {
  std::string error;
  auto judge_batch = [&](const std::vector<std::string>& in, std::vector<judged_t>& out) {
    return pool.judge_batch(in, out, error);
  };
  const verdict_t v = f.judged.verdict;
  f.examined = true;
  if (!o.no_shrink && !r.fails_every_input) {
    const run_t original = f.judged.run;
    auto same = [&](const judged_t& c) { return same_failure(v, original, c.verdict, c.run); };
    // Within what is left of the budget, with a floor of a few runs.
    double bound = shrink_max_seconds(o.time_limit);
    if (deadline > 0) bound = std::min(bound, deadline - now());
    f.shrunk_judged = f.judged;
    // A graded instance's failure keeps its group's construct.
    keeps_t keeps;
    if (f.id.origin == origin_t::aimed)
      keeps = [group = f.id.name](const std::string& text) { return shows_group(group, text); };
    f.shrink = shrink(f.input, failing_the_same_way(judge_batch, same, f.shrunk_judged, keeps),
                      {static_cast<size_t>(pool.jobs()), shrink_max_runs, bound});
    f.shrunk = f.shrink.text != f.input;
  }
  // Experiments only while the budget lasts.
  const judge_one_t experiments = [&](const std::string& in, judged_t& out) {
    if (deadline > 0 && now() >= deadline) return false;
    std::vector<judged_t> one;
    if (!pool.judge_batch({in}, one, error)) return false;
    out = one[0];
    return true;
  };
  // A fault named for the shrunk instance explains the instance it was
  // shrunk from too: else the shrinking led to another construct.
  const fault_filter_t also_original = [&](uint32_t k) {
    return explains(catalogue()[k], f.input, f.judged.run);
  };
  f.diagnosis = f.shrunk ? diagnose(f.shrink.text, f.shrunk_judged, experiments, also_original)
                         : diagnose(f.input, f.judged, experiments);
}

}  // namespace

void collect_failures(const options_t& o, const judging_t& judging, pool_t& pool, double deadline,
                      const runs_t& runs, results_t& r) {
  const std::vector<std::pair<size_t, const judged_t*>> failing = runs.failing();
  std::vector<bool> reported(verdict_count, false);
  for (const auto& [i, judged] : failing) {
    failure_t f;
    f.id = judging.instances.id(i);
    f.input = judging.instances.text(i);
    f.judged = *judged;
    if (i < runs.scores.size()) f.fault = runs.scores[i].fault;
    const verdict_t v = f.judged.verdict;
    if (!reported[static_cast<size_t>(v)]) {
      reported[static_cast<size_t>(v)] = true;
      f.reported = true;
      if (!interrupted()) examine(o, pool, deadline, r, f);
    }
    r.failures.push_back(std::move(f));
  }
  // The first failure of each group, for the group's own report.
  for (const auto& g : r.groups) {
    if (r.fails_every_input || interrupted() || (deadline > 0 && now() > deadline)) break;
    if (g.passed || g.first_failure == SIZE_MAX) continue;
    for (auto& f : r.failures)
      if (failing[static_cast<size_t>(&f - r.failures.data())].first == g.first_failure &&
          !f.examined)
        examine(o, pool, deadline, r, f);
  }
  std::stable_sort(r.failures.begin(), r.failures.end(),
                   [](const failure_t& a, const failure_t& b) {
                     if (a.reported != b.reported) return a.reported;
                     return a.reported && verdict_before(a.judged.verdict, b.judged.verdict);
                   });
}
