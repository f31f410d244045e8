#include "analysis/budget.h"

#include <algorithm>

size_t slow_input_size(std::vector<std::pair<size_t, bool>> runs) {
  std::sort(runs.begin(), runs.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  size_t slow = SIZE_MAX;
  uint64_t total = 0, timed_out = 0;
  for (const auto& r : runs) {
    ++total;
    timed_out += r.second;
    if (timed_out >= time_limits_before_skipping && 2 * timed_out >= total) slow = r.first;
  }
  return slow;
}

not_run_t why_not_run(const run_clock_t& c, bool graded, size_t bytes) {
  if (c.fails_every_input) return not_run_t::fails_every_input;
  if (c.now > c.cap_deadline) return not_run_t::cap;
  if (graded) return not_run_t::run;
  if (c.explore_deadline > 0 && c.now > c.explore_deadline) return not_run_t::budget;
  return bytes >= c.slow_bytes ? not_run_t::slow : not_run_t::run;
}
