#include "runs.h"

#include <climits>
#include <utility>

#include "analysis/budget.h"
#include "flakes.h"
#include "reports/progress.h"
#include "reports/text_report.h"
#include "util/clock.h"
#include "util/interrupt.h"
#include "util/text.h"

namespace {

// The first runs: the first graded instance of each group (inputs that
// are accepted and inputs that are not), else the first few instances.
std::vector<size_t> opening_runs(const judging_t& judging) {
  std::vector<size_t> opening;
  std::vector<bool> seen(judging.groups.size(), false);
  for (size_t i = 0; i < judging.group_of.size(); ++i) {
    const size_t g = judging.group_of[i];
    if (g != SIZE_MAX && !seen[g]) {
      seen[g] = true;
      opening.push_back(i);
    }
  }
  for (size_t i = 0;
       opening.empty() && i < judging.instances.size() && i < runs_to_fail_every_input; ++i)
    opening.push_back(i);
  return opening;
}

// The same wrong outcome on every opening run, whatever the input: the
// outputs alone decide, so that the answer is the same on any machine.
bool fails_alike(const std::vector<judged_t>& runs) {
  if (runs.size() < runs_to_fail_every_input) return false;
  for (const auto& j : runs)
    if (j.verdict == verdict_t::ok || !same_outcome(j.run.outcome, runs[0].run.outcome))
      return false;
  return true;
}

std::string every_input_text(const judged_t& j) {
  const outcome_t& a = j.run.outcome;
  // Its standard error (the first line and the last ones, where a stack
  // trace puts the exception), or else what it writes every time.
  return !a.err.empty() ? excerpt(a.err, every_input_lines, every_input_bytes)
                        : "(nothing on standard error; on standard output " +
                              (a.out.empty() ? std::string("nothing")
                                             : "\"" + a.out.substr(0, a.out.find('\n')) + "\"") +
                              ", then " + ending_text(a, &j.run) + ")\n";
}

// Status 126 or 127 and nothing written: the shell's words for a program
// that could not be started (a script's missing interpreter); "" for a
// program that ran.
std::string could_not_run(const options_t& o, const judged_t& first) {
  const outcome_t& a = first.run.outcome;
  if (a.signal || (a.status != 126 && a.status != 127) || !a.out.empty() ||
      first.expected.status == a.status)
    return "";
  const std::string line = a.err.substr(0, a.err.find('\n'));
  return o.program + " could not run (status " + std::to_string(a.status) +
         (line.empty() ? "" : ": " + visible(line)) + ")";
}

// The position in the list of the k-th instance that is not an opening
// one (`opening` in order).
size_t after_opening(const std::vector<size_t>& opening, size_t k) {
  size_t i = k;
  for (size_t o : opening) i += o <= i;
  return i;
}

// Judges every instance into `runs`: the opening runs together, then the
// rest in parallel; then every run at the time limit again, alone, before
// it counts. The graded instances are all run unless the program fails on
// every input or the cap is reached; the others while `explore_deadline`
// lasts and, after runs at the time limit, not on the larger sizes
// (analysis/budget.h decides each).
class instance_runs_t {
 public:
  instance_runs_t(const options_t& o, const judging_t& judging, pool_t& pool,
                  const runs_bounds_t& bounds, results_t& r, runs_t& runs)
      : o_(o),
        judging_(judging),
        instances_(judging.instances),
        pool_(pool),
        explore_deadline_(bounds.explore_deadline),
        cap_deadline_(bounds.cap_deadline),
        judged_count_(bounds.judged),
        r_(r),
        runs_(runs),
        kept_(judging, runs),
        progress_(instances_.size(), o.progress_lines) {}

  // "" or the error.
  std::string judge() {
    const double start = now();
    opening_ = opening_runs(judging_);
    bool more = true;
    std::string error = run_opening(more);
    if (!error.empty()) return error;
    if (more && instances_.size() > opening_.size() && !run_rest(error)) return fail(error);
    if (!confirm_time_limits(error)) return fail(error);
    if (!check_flakes(judging_, pool_, cap_deadline_, runs_, r_, error)) return fail(error);
    progress_.finish();
    r_.seconds = now() - start;
    r_.skipped = skipped_.total();
    const std::string why = skipped_text(skipped_, o_.cap, o_.budget, slow_bytes_, timed_out_);
    if (!why.empty()) r_.skip_reason += (r_.skip_reason.empty() ? "" : "; ") + why;
    kept_.count(r_);
    r_.stopped_early = o_.stop_on_first && kept_.failed() > 0;
    r_.interrupted = interrupted();
    return "";
  }

 private:
  bool graded(size_t i) const { return judging_.graded(i); }

  // Keeps the run of instance i; false when the judging stops here.
  bool record(size_t i, const std::string& input, const judged_t& j) {
    kept_.keep(i, j);
    if (graded(i)) add_faults(runs_.scores[i], input, j);
    if (judged_count_) judged_count_->store(kept_.judged());
    if (o_.budget > 0) sizes_.add(input.size(), j.run.time_exceeded);
    if (j.run.time_exceeded && !graded(i) && o_.budget > 0 &&
        ++timed_out_ >= time_limits_before_skipping)
      slow_bytes_ = sizes_.slow_size();
    progress_.update(kept_.judged(), kept_.failed());
    return !(o_.stop_on_first && j.verdict != verdict_t::ok);
  }

  std::string fail(const std::string& error) {
    progress_.finish();
    r_.judge_fault = pool_.reference_failed;
    return pool_.cannot_start ? "cannot run " + o_.program + ": " + error : error;
  }

  // The opening runs, together; "" or the error. `more` turns false when
  // the judging stops after them.
  std::string run_opening(bool& more) {
    std::string error;
    std::vector<std::string> texts;
    for (size_t i : opening_) texts.push_back(instances_.text(i));
    std::vector<judged_t> first(opening_.size());
    std::vector<char> got(opening_.size(), 0);
    uint64_t judged = 0, failed = 0;
    const bool ok = pool_.judge_all(
        opening_.size(), [&](size_t k) { return texts[k]; },
        [&](size_t k, const std::string&, const judged_t& j) {
          first[k] = j;
          got[k] = 1;
          failed += j.verdict != verdict_t::ok;
          progress_.update(++judged, failed);
          return true;
        },
        error);
    if (!ok) return fail(error);
    if (judged < opening_.size()) {
      // Interrupted: what was judged by then.
      more = false;
      for (size_t k = 0; k < opening_.size(); ++k)
        if (got[k]) record(opening_[k], texts[k], first[k]);
      return "";
    }
    if (!opening_.empty()) {
      const std::string why = could_not_run(o_, first[0]);
      if (!why.empty()) {
        progress_.finish();
        return why;
      }
    }
    // Not run further where a budget asks for economy (always for a class).
    if (o_.budget > 0 && fails_alike(first)) {
      r_.fails_every_input = true;
      r_.every_input_text = every_input_text(first[0]);
    }
    for (size_t k = 0; k < opening_.size(); ++k)
      more = record(opening_[k], texts[k], first[k]) && more;
    return "";
  }

  // Whether the k-th instance after the opening ones is run. A random
  // instance not run for the time is the first of the rest not run: the
  // random ones come last, and the time only goes on.
  take_t take(size_t k, const std::string& input) {
    const size_t i = after_opening(opening_, k);
    const run_clock_t clock{now(), cap_deadline_, explore_deadline_, r_.fails_every_input,
                            slow_bytes_};
    const not_run_t why = why_not_run(clock, graded(i), input.size());
    if (why == not_run_t::run) return take_t::run;
    if (why == not_run_t::cap && graded(i)) r_.incomplete = true;
    if (i < instances_.named() || why == not_run_t::slow) {
      skipped_.note(why);
      return take_t::skip;
    }
    rest_not_run_ = why;
    return take_t::skip_rest;
  }

  // The instances after the opening ones, in parallel, as far as the
  // budget and the cap allow.
  bool run_rest(std::string& error) {
    const size_t n = instances_.size() - opening_.size();
    uint64_t taken = 0;
    auto make = [&](size_t k) {
      // No text is made for an instance that the time leaves out.
      const size_t i = after_opening(opening_, k);
      const run_clock_t clock{now(), cap_deadline_, explore_deadline_, r_.fails_every_input,
                              SIZE_MAX};
      return why_not_run(clock, graded(i), 0) == not_run_t::run ? instances_.text(i)
                                                                : std::string();
    };
    const bool ok = pool_.judge_all(
        n, make,
        [&](size_t k, const std::string& input, const judged_t& j) {
          ++taken;
          return record(after_opening(opening_, k), input, j);
        },
        error, [&](size_t k, const std::string& input) { return take(k, input); });
    // What no worker took once the time left the rest out.
    if (rest_not_run_ != not_run_t::run) skipped_.note(rest_not_run_, n - taken - skipped_.total());
    return ok;
  }

  // A run that the wall-clock backstop ended while its processor time was
  // still under the limit counts only when a second run, alone, ends at
  // the time limit too; one that used up its processor time counts as it is.
  bool confirm_time_limits(std::string& error) {
    uint64_t confirmed = 0;
    std::vector<size_t> at_limit;
    for (const auto& [i, j] : runs_.failing())
      if (j->verdict == verdict_t::time_limit && j->run.wall_stopped) at_limit.push_back(i);
    for (size_t i : at_limit) {
      if (r_.fails_every_input || interrupted()) break;
      const run_clock_t clock{now(), cap_deadline_, explore_deadline_, false, slow_bytes_};
      if (!confirm_time_limit(clock, graded(i), confirmed)) continue;
      std::vector<judged_t> again;
      if (!pool_.judge_batch({instances_.text(i)}, again, error)) return interrupted();
      ++r_.time_limit_reruns;
      confirmed += !graded(i) && again[0].verdict == verdict_t::time_limit;
      if (again[0].verdict != verdict_t::time_limit) {
        kept_.forget(i);
        record(i, instances_.text(i), again[0]);
      }
    }
    return true;
  }

  const options_t& o_;
  const judging_t& judging_;
  const instance_list_t& instances_;
  pool_t& pool_;
  const double explore_deadline_, cap_deadline_;
  std::atomic<uint64_t>* judged_count_;
  results_t& r_;
  runs_t& runs_;
  kept_runs_t kept_;
  progress_t progress_;
  std::vector<size_t> opening_;
  uint64_t timed_out_ = 0;
  size_t slow_bytes_ = SIZE_MAX;  // instances this large or larger are too slow to run
  run_sizes_t sizes_;
  skipped_t skipped_;
  not_run_t rest_not_run_ = not_run_t::run;  // why the rest was left out, once it was
};

}  // namespace

std::string run_instances(const options_t& o, const judging_t& judging, pool_t& pool,
                          const runs_bounds_t& bounds, results_t& r, runs_t& runs) {
  return instance_runs_t(o, judging, pool, bounds, r, runs).judge();
}
