#include "runs.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <utility>

#include "analysis/budget.h"
#include "analysis/layers.h"
#include "reports/text_report.h"
#include "util/clock.h"
#include "util/interrupt.h"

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

// What is kept of the runs: each named instance's run and score; of the
// random ones their counts and the failures of the lowest numbers; the
// outputs of the first failure of each verdict in full, of the others cut.
class kept_t {
 public:
  kept_t(const judging_t& judging, runs_t& runs) : judging_(judging), runs_(runs) {
    const size_t n = judging.instances.named();
    runs_.all.assign(n, judged_t{});
    runs_.done.assign(n, 0);
    runs_.scores.assign(n, instance_score_t{});
  }

  void keep(size_t i, const judged_t& j) {
    const bool named = i < runs_.all.size();
    const bool failed = j.verdict != verdict_t::ok;
    ++judged;
    failed_ += failed;
    if (named) {
      const layers_t l = judge_layers(j);
      runs_.scores[i] = {true, l.accepted, l.content, l.form};
      runs_.all[i] = j;
      if (!failed) runs_.all[i].expected = runs_.all[i].run.outcome = outcome_t{};
      runs_.done[i] = 1;
    } else {
      ++random_counts_[static_cast<size_t>(j.verdict)];
      random_seconds_ += j.run.wall_seconds;
      if (failed) runs_.random_failures[i] = j;
    }
    if (failed) first_of(i, j.verdict);
    if (!named && failed) drop_beyond_the_kept();
  }

  // The run of instance i (a failure that is kept), taken back before
  // it is run again.
  void forget(size_t i) {
    judged_t* j = of(i);
    if (!j) return;
    --judged;
    failed_ -= j->verdict != verdict_t::ok;
    if (i < runs_.all.size()) {
      runs_.done[i] = 0;
      return;
    }
    --random_counts_[static_cast<size_t>(j->verdict)];
    random_seconds_ -= j->run.wall_seconds;
    for (size_t& first : first_of_)
      if (first == i) first = SIZE_MAX;
    runs_.random_failures.erase(i);
  }

  // The kept run of instance i, or null.
  judged_t* of(size_t i) {
    if (i < runs_.all.size()) return runs_.done[i] ? &runs_.all[i] : nullptr;
    auto at = runs_.random_failures.find(i);
    return at == runs_.random_failures.end() ? nullptr : &at->second;
  }

  uint64_t failed() const { return failed_; }
  uint64_t judged = 0;

  // The counts into r, and per named instance, and the random ones
  // together, for the JUnit report.
  void count(results_t& r) const {
    for (size_t i = 0; i < runs_.all.size(); ++i) {
      if (!runs_.done[i]) continue;
      const judged_t& j = runs_.all[i];
      ++r.counts[static_cast<size_t>(j.verdict)];
      r.cases.push_back({judging_.instances.id(i), j.verdict, j.run.wall_seconds});
    }
    for (size_t v = 0; v < verdict_count; ++v) {
      r.counts[v] += random_counts_[v];
      r.random_judged += random_counts_[v];
    }
    r.random_failed = r.random_judged - random_counts_[static_cast<size_t>(verdict_t::ok)];
    r.random_seconds = random_seconds_;
    r.instances = judged;
  }

 private:
  // Instance i fails with v: the first failure of v keeps its outputs in
  // full, any other is cut.
  void first_of(size_t i, verdict_t v) {
    size_t& first = first_of_[static_cast<size_t>(v)];
    size_t cut = i;
    if (i < first) std::swap(cut, first);
    if (judged_t* j = cut == SIZE_MAX ? nullptr : of(cut)) {
      cut_outcome(j->expected, outcome_kept_bytes);
      cut_outcome(j->run.outcome, outcome_kept_bytes);
    }
  }

  // The random failures beyond the kept ones let go, those of the highest
  // numbers first, never the first of a verdict.
  void drop_beyond_the_kept() {
    auto& kept = runs_.random_failures;
    while (kept.size() > kept_random_failures) {
      auto last = std::prev(kept.end());
      while (std::find(first_of_.begin(), first_of_.end(), last->first) != first_of_.end()) {
        if (last == kept.begin()) return;
        --last;
      }
      kept.erase(last);
    }
  }

  const judging_t& judging_;
  runs_t& runs_;
  uint64_t failed_ = 0;
  std::vector<size_t> first_of_ = std::vector<size_t>(verdict_count, SIZE_MAX);
  std::vector<uint64_t> random_counts_ = std::vector<uint64_t>(verdict_count, 0);
  double random_seconds_ = 0;
};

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
                  double explore_deadline, double cap_deadline, results_t& r, runs_t& runs)
      : o_(o),
        judging_(judging),
        instances_(judging.instances),
        pool_(pool),
        explore_deadline_(explore_deadline),
        cap_deadline_(cap_deadline),
        r_(r),
        runs_(runs),
        kept_(judging, runs),
        progress_(instances_.size()) {}

  // "" or the error.
  std::string judge() {
    const double start = now();
    opening_ = opening_runs(judging_);
    bool more = true;
    std::string error = run_opening(more);
    if (!error.empty()) return error;
    if (more && instances_.size() > opening_.size() && !run_rest(error)) return fail(error);
    if (!confirm_time_limits(error)) return fail(error);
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
    if (o_.budget > 0) sizes_.add(input.size(), j.run.time_exceeded);
    if (j.run.time_exceeded && !graded(i) && o_.budget > 0 &&
        ++timed_out_ >= time_limits_before_skipping)
      slow_bytes_ = sizes_.slow_size();
    progress_.update(kept_.judged, kept_.failed());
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
    std::vector<judged_t> first;
    if (!opening_.empty() && !pool_.judge_batch(texts, first, error)) return fail(error);
    if (!opening_.empty()) {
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

  // A run at the time limit counts only when a second run, alone, ends
  // there too.
  bool confirm_time_limits(std::string& error) {
    uint64_t confirmed = 0;
    std::vector<size_t> at_limit;
    for (const auto& [i, j] : runs_.failing())
      if (j->verdict == verdict_t::time_limit) at_limit.push_back(i);
    for (size_t i : at_limit) {
      if (r_.fails_every_input || interrupted()) break;
      const run_clock_t clock{now(), cap_deadline_, explore_deadline_, false, slow_bytes_};
      if (!confirm_time_limit(clock, graded(i), confirmed)) continue;
      std::vector<judged_t> again;
      if (!pool_.judge_batch({instances_.text(i)}, again, error)) return false;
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
  results_t& r_;
  runs_t& runs_;
  kept_t kept_;
  progress_t progress_;
  std::vector<size_t> opening_;
  uint64_t timed_out_ = 0;
  size_t slow_bytes_ = SIZE_MAX;  // instances this large or larger are too slow to run
  run_sizes_t sizes_;
  skipped_t skipped_;
  not_run_t rest_not_run_ = not_run_t::run;  // why the rest was left out, once it was
};

}  // namespace

std::vector<std::pair<size_t, const judged_t*>> runs_t::failing() const {
  std::vector<std::pair<size_t, const judged_t*>> f;
  for (size_t i = 0; i < all.size(); ++i)
    if (done[i] && all[i].verdict != verdict_t::ok) f.emplace_back(i, &all[i]);
  for (const auto& [i, j] : random_failures) f.emplace_back(i, &j);
  return f;
}

std::string run_instances(const options_t& o, const judging_t& judging, pool_t& pool,
                          double explore_deadline, double cap_deadline, results_t& r,
                          runs_t& runs) {
  return instance_runs_t(o, judging, pool, explore_deadline, cap_deadline, r, runs).judge();
}
