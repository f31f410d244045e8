/*
 * Decides whether a run should still be started, given the time spent and the input sizes that hit
 * the time limit, and words the account of what was left out. run_sizes_t gathers outcomes by size
 * and derives a size threshold; why_not_run tests a run against the deadlines and such a
 * threshold. The reason it returns can be tallied in skipped_t, whose counts skipped_text turns
 * into a message.
 */
#include "analysis/budget.h"

#include "util/text.h"

void run_sizes_t::add(size_t bytes, bool timed_out) {
  auto& r = runs_[bytes];
  ++r.first;
  r.second += timed_out;
}

// Each qualifying size overwrites the last, so the smallest one wins; SIZE_MAX means none did. Say
// 2 of 2 runs timed out at 5000 bytes, 2 of 3 at 1000 and 0 of 4 at 100. The running totals are 2
// of 2, 4 of 5 and 4 of 9, so the result is 1000, provided that 4 time-outs reach the minimum
// count.
size_t run_sizes_t::slow_size() const {
  // From the largest size down: the runs of that size or larger.
  size_t slow = SIZE_MAX;
  uint64_t total = 0, timed_out = 0;
  for (auto r = runs_.rbegin(); r != runs_.rend(); ++r) {
    total += r->second.first;
    timed_out += r->second.second;
    if (timed_out >= time_limits_before_skipping && 2 * timed_out >= total) slow = r->first;
  }
  return slow;
}

// The order sets the priority of reasons. A graded run is stopped only by a program that always
// fails or by the cap; the budget and the size threshold apply to the others. An explore_deadline
// of 0 means no budget.
not_run_t why_not_run(const run_clock_t& c, bool graded, size_t bytes) {
  if (c.fails_every_input) return not_run_t::fails_every_input;
  if (c.now > c.cap_deadline) return not_run_t::cap;
  if (graded) return not_run_t::run;
  if (c.explore_deadline > 0 && c.now > c.explore_deadline) return not_run_t::budget;
  return bytes >= c.slow_bytes ? not_run_t::slow : not_run_t::run;
}

// The cap rules out even graded confirmations; other runs also stop being confirmed once the
// budget is spent or enough are confirmed.
bool confirm_time_limit(const run_clock_t& c, bool graded, uint64_t confirmed) {
  if (c.now > c.cap_deadline) return false;
  return graded || !((c.explore_deadline > 0 && c.now > c.explore_deadline) ||
                     confirmed >= time_limits_confirmed_enough);
}

void skipped_t::note(not_run_t why, uint64_t n) {
  switch (why) {
    case not_run_t::run: break;
    case not_run_t::fails_every_input: fails_every_input += n; break;
    case not_run_t::cap: cap += n; break;
    case not_run_t::budget: budget += n; break;
    case not_run_t::slow: slow += n; break;
  }
}

// Reasons with a zero count are left out, so the text is empty when nothing was skipped.
std::string skipped_text(const skipped_t& s, double cap, double budget, size_t slow_bytes,
                         uint64_t timed_out) {
  auto instances = [](uint64_t k) {
    return std::to_string(k) + (k == 1 ? " instance" : " instances");
  };
  std::string text;
  auto reason = [&](const std::string& why) { text += (text.empty() ? "" : "; ") + why; };
  if (s.fails_every_input)
    reason(instances(s.fails_every_input) + " not run: the program fails on every input");
  if (s.cap)
    reason(instances(s.cap) + " not run: the cap of " + short_number(cap) + " s was reached");
  if (s.slow)
    reason(instances(s.slow) + " of " + std::to_string(slow_bytes) +
           " bytes or more not run after " + std::to_string(timed_out) + " runs at the time limit");
  if (s.budget)
    reason(instances(s.budget) + " not run: the budget of " + short_number(budget) +
           " s was spent");
  return text;
}
