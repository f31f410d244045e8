#include "runs.h"

#include <climits>
#include <utility>

#include "analysis/budget.h"
#include "analysis/catalogue.h"
#include "analysis/layers.h"
#include "flakes.h"
#include "reports/text_report.h"
#include "util/clock.h"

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
  // Its standard error, or else what it writes every time.
  return !a.err.empty() ? first_lines(a.err, every_input_lines)
                        : "(nothing on standard error; on standard output " +
                              (a.out.empty() ? std::string("nothing")
                                             : "\"" + a.out.substr(0, a.out.find('\n')) + "\"") +
                              ", then " + ending_text(a, &j.run) + ")\n";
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
        progress_(instances_.size()) {
    const size_t n = instances_.size();
    runs_.all.assign(n, judged_t{});
    runs_.done.assign(n, 0);
    runs_.scores.assign(n, instance_score_t{});
  }

  // "" or the error.
  std::string judge() {
    const double start = now();
    std::vector<size_t> opening = opening_runs(judging_);
    bool more = true;
    std::string error = run_opening(opening, more);
    if (!error.empty()) return error;
    std::vector<size_t> rest;
    for (size_t i = 0, k = 0; i < instances_.size(); ++i) {
      if (k < opening.size() && opening[k] == i) {
        ++k;
        continue;
      }
      rest.push_back(i);
    }
    if (more && !rest.empty() && !run_rest(rest, error)) return fail(error);
    if (!confirm_time_limits(error)) return fail(error);
    if (!check_flakes(judging_, pool_, cap_deadline_, runs_, r_, error)) return fail(error);
    progress_.finish();
    r_.seconds = now() - start;
    r_.skipped = skipped_.total();
    if (skipped_.cap) r_.incomplete = true;
    const std::string why = skipped_text(skipped_, o_.cap, o_.budget, slow_bytes_, timed_out_);
    if (!why.empty()) r_.skip_reason += (r_.skip_reason.empty() ? "" : "; ") + why;
    count_verdicts();
    r_.stopped_early = o_.stop_on_first && failed_ > 0;
    return "";
  }

 private:
  bool graded(size_t i) const { return judging_.group_of[i] != SIZE_MAX; }

  // Keeps the run of instance i (the outputs in full only for the first
  // failure of each verdict); false when the judging stops here.
  bool record(size_t i, const std::string& input, const judged_t& j) {
    const layers_t l = judge_layers(j);
    runs_.scores[i] = {true, l.accepted, l.content, l.form};
    // The faults of the catalogue that explain a wrong content or form,
    // while the outputs are there in full.
    if (graded(i) && (!l.content || !l.form)) {
      runs_.scores[i].faults = explaining_faults(input, j.expected, j.run);
      if (!l.content) runs_.scores[i].fault = first_fault(runs_.scores[i].faults);
    }
    runs_.all[i] = j;
    runs_.done[i] = 1;
    ++judged_;
    sizes_.push_back({input.size(), j.run.time_exceeded});
    if (j.run.time_exceeded && !graded(i) && o_.budget > 0 &&
        ++timed_out_ >= time_limits_before_skipping)
      slow_bytes_ = slow_input_size(sizes_);
    const size_t v = static_cast<size_t>(j.verdict);
    if (j.verdict == verdict_t::ok) {
      runs_.all[i].expected = outcome_t{};
      runs_.all[i].run.outcome = outcome_t{};
    } else {
      ++failed_;
      size_t shortened = i;
      if (i < first_of_[v]) std::swap(shortened, first_of_[v]);
      if (shortened != SIZE_MAX) {
        cut_outcome(runs_.all[shortened].expected, outcome_kept_bytes);
        cut_outcome(runs_.all[shortened].run.outcome, outcome_kept_bytes);
      }
    }
    progress_.update(judged_, failed_);
    if (judged_count_) judged_count_->store(judged_);
    return !(o_.stop_on_first && j.verdict != verdict_t::ok);
  }

  std::string fail(const std::string& error) {
    progress_.finish();
    r_.judge_fault = pool_.reference_failed;
    return pool_.cannot_start ? "cannot run " + o_.program + ": " + error : error;
  }

  // The opening runs, together; "" or the error. `more` turns false when
  // the judging stops after them.
  std::string run_opening(const std::vector<size_t>& opening, bool& more) {
    std::string error;
    std::vector<std::string> texts;
    for (size_t i : opening) texts.push_back(instances_.text(i));
    std::vector<judged_t> first;
    if (!opening.empty() && !pool_.judge_batch(texts, first, error)) return fail(error);
    if (!opening.empty()) {
      // Status 126 or 127 and nothing written: the shell's words for a
      // program that could not be started (a script's missing interpreter).
      const outcome_t& a = first[0].run.outcome;
      if (!a.signal && (a.status == 126 || a.status == 127) && a.out.empty() &&
          first[0].expected.status != a.status) {
        progress_.finish();
        std::string line = a.err.substr(0, a.err.find('\n'));
        return o_.program + " could not run (status " + std::to_string(a.status) +
               (line.empty() ? "" : ": " + visible(line)) + ")";
      }
    }
    // Not run further where a budget asks for economy (always for a class).
    if (o_.budget > 0 && fails_alike(first)) {
      r_.fails_every_input = true;
      r_.every_input_text = every_input_text(first[0]);
    }
    for (size_t k = 0; k < opening.size(); ++k)
      more = record(opening[k], texts[k], first[k]) && more;
    return "";
  }

  // The instances after the opening ones, in parallel, as far as the
  // budget and the cap allow.
  bool run_rest(const std::vector<size_t>& rest, std::string& error) {
    auto skip = [&](size_t k, const std::string& input) {
      const run_clock_t clock{now(), cap_deadline_, explore_deadline_, r_.fails_every_input,
                              slow_bytes_};
      const not_run_t why = why_not_run(clock, graded(rest[k]), input.size());
      skipped_.note(why);
      return why != not_run_t::run;
    };
    return pool_.judge_all(
        rest.size(), [&](size_t k) { return instances_.text(rest[k]); },
        [&](size_t k, const std::string& input, const judged_t& j) {
          return record(rest[k], input, j);
        },
        error, skip);
  }

  // A run that the wall-clock backstop ended while its processor time was
  // still under the limit counts only when a second run, alone, ends at
  // the time limit too; one that used up its processor time counts as it is.
  bool confirm_time_limits(std::string& error) {
    uint64_t confirmed = 0;
    for (size_t i = 0; i < instances_.size() && !r_.fails_every_input; ++i) {
      if (!runs_.done[i] || runs_.all[i].verdict != verdict_t::time_limit ||
          !runs_.all[i].run.wall_stopped)
        continue;
      const run_clock_t clock{now(), cap_deadline_, explore_deadline_, false, slow_bytes_};
      if (!confirm_time_limit(clock, graded(i), confirmed)) continue;
      std::vector<judged_t> again;
      if (!pool_.judge_batch({instances_.text(i)}, again, error)) return false;
      ++r_.time_limit_reruns;
      confirmed += !graded(i) && again[0].verdict == verdict_t::time_limit;
      if (again[0].verdict != verdict_t::time_limit) {
        --failed_;
        --judged_;
        record(i, instances_.text(i), again[0]);
      }
    }
    return true;
  }

  // The counts, and per named instance, and the random ones together, for
  // the JUnit report.
  void count_verdicts() {
    for (size_t i = 0; i < instances_.size(); ++i) {
      if (!runs_.done[i]) continue;
      const judged_t& j = runs_.all[i];
      ++r_.instances;
      ++r_.counts[static_cast<size_t>(j.verdict)];
      if (instances_.id(i).origin == origin_t::random) {
        ++r_.random_judged;
        r_.random_failed += j.verdict != verdict_t::ok;
        r_.random_seconds += j.run.wall_seconds;
      } else {
        r_.cases.push_back({instances_.id(i), j.verdict, j.run.wall_seconds});
      }
    }
  }

  const options_t& o_;
  const judging_t& judging_;
  const instance_list_t& instances_;
  pool_t& pool_;
  const double explore_deadline_, cap_deadline_;
  std::atomic<uint64_t>* judged_count_;
  results_t& r_;
  runs_t& runs_;
  progress_t progress_;
  uint64_t judged_ = 0, failed_ = 0, timed_out_ = 0;
  std::vector<size_t> first_of_ = std::vector<size_t>(verdict_count, SIZE_MAX);
  size_t slow_bytes_ = SIZE_MAX;  // instances this large or larger are too slow to run
  std::vector<std::pair<size_t, bool>> sizes_;
  skipped_t skipped_;
};

}  // namespace

std::string run_instances(const options_t& o, const judging_t& judging, pool_t& pool,
                          const runs_bounds_t& bounds, results_t& r, runs_t& runs) {
  return instance_runs_t(o, judging, pool, bounds, r, runs).judge();
}
