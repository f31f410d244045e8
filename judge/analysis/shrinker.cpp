#include "analysis/shrinker.h"

#include <algorithm>
#include <chrono>
#include <set>

#include "analysis/shrink_passes.h"

namespace {

// a is a better (smaller) instance than b.
bool better(const std::string& a, const std::string& b) {
  // A strict order: each text taken is smaller than the last, so the shrinking must end.
  return a.size() < b.size() || (a.size() == b.size() && a < b);
}

}  // namespace

shrink_result_t shrink(const std::string& text, const first_failing_t& first_failing,
                       const shrink_bounds_t& bounds) {
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  const size_t batch_size = std::max<size_t>(bounds.batch_size, 1);
  shrink_result_t r;
  r.text = text;
  std::set<std::string> tried;
  // Each pass is applied as long as it finds a candidate; the passes are
  // gone through again until none finds one.
  bool changed = true;
  while (changed) {
    changed = false;
    for (shrink_pass_t pass : shrink_passes()) {
      bool found = true;
      while (found) {
        found = false;
        // The pass's candidates, each once, but those the predicate is
        // known not to hold for.
        std::vector<std::string> fresh;
        std::set<std::string> seen;
        for (auto& c : pass(r.text))
          if (better(c, r.text) && !tried.count(c) && seen.insert(c).second)
            fresh.push_back(std::move(c));
        for (size_t i = 0; i < fresh.size() && !found; i += batch_size) {
          if (r.runs >= bounds.max_runs || elapsed() >= bounds.max_seconds) {
            r.bounded = true;
            r.seconds = elapsed();
            return r;
          }
          const size_t n = std::min(
              {batch_size, fresh.size() - i, static_cast<size_t>(bounds.max_runs - r.runs)});
          std::vector<std::string> batch(fresh.begin() + static_cast<long>(i),
                                         fresh.begin() + static_cast<long>(i + n));
          size_t first = n;
          if (!first_failing(batch, first)) {
            r.bounded = true;
            r.seconds = elapsed();
            return r;
          }
          r.runs += static_cast<int>(n);
          // Those before the first that holds do not hold; of those after
          // it nothing is known, and they may be asked again.
          tried.insert(batch.begin(), batch.begin() + static_cast<long>(std::min(first, n)));
          if (first < n) {
            r.text = std::move(batch[first]);
            found = changed = true;
          }
        }
      }
    }
  }
  r.seconds = elapsed();
  return r;
}

first_failing_t failing_the_same_way(const batch_judge_t& judge, const same_failure_t& same,
                                     judged_t& taken, const keeps_t& keeps) {
  return [judge, same, keeps, &taken](const std::vector<std::string>& candidates, size_t& first) {
    // Only the candidates that keep what the failure is about are judged.
    std::vector<std::string> judged;
    std::vector<size_t> at;
    for (size_t k = 0; k < candidates.size(); ++k)
      if (!keeps || keeps(candidates[k])) {
        at.push_back(k);
        judged.push_back(candidates[k]);
      }
    first = candidates.size();
    if (judged.empty()) return true;
    std::vector<judged_t> results;
    if (!judge(judged, results)) return false;
    for (size_t k = 0; k < judged.size() && first == candidates.size(); ++k)
      if (same(results[k])) {
        first = at[k];
        taken = std::move(results[k]);
      }
    return true;
  };
}
