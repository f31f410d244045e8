/*
 * Stores the judged runs of one program in a runs_t, with counters that outlive the runs dropped.
 * A position below the size of the named list goes to the vectors, a higher one to the map of
 * random failures. Each run enters through keep, which then cuts outputs and drops surplus
 * failures; forget takes a kept run out of the counts before a rerun, and count adds the totals to
 * the results.
 */
#include "kept_runs.h"

#include <algorithm>
#include <climits>
#include <iterator>

#include "analysis/catalogue.h"
#include "analysis/layers.h"

std::vector<std::pair<size_t, const judged_t*>> runs_t::failing() const {
  std::vector<std::pair<size_t, const judged_t*>> f;
  for (size_t i = 0; i < all.size(); ++i)
    if (done[i] && all[i].verdict != verdict_t::ok) f.emplace_back(i, &all[i]);
  for (const auto& [i, j] : random_failures) f.emplace_back(i, &j);
  return f;
}

instance_score_t score_of(const judged_t& j) {
  const layers_t l = judge_layers(j);
  return {true, l.accepted, l.content, l.form};
}

void add_faults(instance_score_t& score, const std::string& input, const judged_t& j) {
  if (!score.content || !score.form) score.faults = explaining_faults(input, j.expected, j.run);
  if (!score.content) score.fault = first_fault(score.faults);
}

kept_runs_t::kept_runs_t(const judging_t& judging, runs_t& runs) : judging_(judging), runs_(runs) {
  const size_t n = judging.instances.named();
  runs_.all.assign(n, judged_t{});
  runs_.done.assign(n, 0);
  runs_.scores.assign(n, instance_score_t{});
  runs_.random_failures.clear();
}

void kept_runs_t::keep(size_t i, const judged_t& j) {
  const bool named = i < runs_.all.size();
  const bool failed = j.verdict != verdict_t::ok;
  ++judged_;
  failed_ += failed;
  if (named) {
    runs_.scores[i] = score_of(j);
    runs_.all[i] = j;
    // The outputs of a passed run are emptied to save memory; its verdict and times stay for
    // count.
    if (!failed) runs_.all[i].expected = runs_.all[i].run.outcome = outcome_t{};
    runs_.done[i] = 1;
  } else {
    ++random_counts_[static_cast<size_t>(j.verdict)];
    random_seconds_ += j.run.wall_seconds;
    if (failed) runs_.random_failures[i] = j;
  }
  // The run must be stored by now, as first_of finds it through of to cut its outputs.
  if (failed) first_of(i, j.verdict);
  if (!named && failed) drop_beyond_the_kept();
}

void kept_runs_t::forget(size_t i) {
  judged_t* j = of(i);
  if (!j) return;
  --judged_;
  failed_ -= j->verdict != verdict_t::ok;
  if (i < runs_.all.size()) {
    runs_.done[i] = 0;
    return;
  }
  --random_counts_[static_cast<size_t>(j->verdict)];
  random_seconds_ -= j->run.wall_seconds;
  // Were the number left here, a rerun failing the same way would not be below it and would have
  // its outputs cut.
  for (size_t& first : first_of_)
    if (first == i) first = SIZE_MAX;
  runs_.random_failures.erase(i);
}

judged_t* kept_runs_t::of(size_t i) {
  if (i < runs_.all.size()) return runs_.done[i] ? &runs_.all[i] : nullptr;
  auto at = runs_.random_failures.find(i);
  return at == runs_.random_failures.end() ? nullptr : &at->second;
}

void kept_runs_t::count(results_t& r) const {
  for (size_t i = 0; i < runs_.all.size(); ++i) {
    if (!runs_.done[i]) continue;
    const judged_t& j = runs_.all[i];
    ++r.counts[static_cast<size_t>(j.verdict)];
    r.cases.push_back({judging_.instances.id(i), j.verdict, j.run.wall_seconds});
    if (judging_.graded(i)) {
      ++r.graded_judged;
      r.graded_failed += j.verdict != verdict_t::ok;
    }
  }
  for (size_t v = 0; v < verdict_count; ++v) {
    r.counts[v] += random_counts_[v];
    r.random_judged += random_counts_[v];
  }
  r.random_failed = r.random_judged - random_counts_[static_cast<size_t>(verdict_t::ok)];
  r.random_seconds = random_seconds_;
  r.instances = judged_;
}

// Instance i fails with v: the first failure of v keeps its outputs in
// full, any other is cut.
void kept_runs_t::first_of(size_t i, verdict_t v) {
  size_t& first = first_of_[static_cast<size_t>(v)];
  size_t cut = i;
  // With 7 as the first and 3 arriving, first becomes 3 and 7 is cut; with 9 arriving, 9 is cut.
  // The very first failure swaps SIZE_MAX into cut, so nothing is cut.
  if (i < first) std::swap(cut, first);
  if (judged_t* j = cut == SIZE_MAX ? nullptr : of(cut)) {
    cut_outcome(j->expected, outcome_kept_bytes);
    cut_outcome(j->run.outcome, outcome_kept_bytes);
  }
}

// The random failures beyond the kept ones let go, those of the highest
// numbers first, never the first of a verdict: kept_random_failures of
// them besides those.
void kept_runs_t::drop_beyond_the_kept() {
  auto& kept = runs_.random_failures;
  auto first = [&](size_t i) {
    return std::find(first_of_.begin(), first_of_.end(), i) != first_of_.end();
  };
  size_t firsts = 0;
  // Firsts among the named instances are not in the map and do not count. With two random firsts
  // up to 1002 failures stay, so the loop below always finds one that is no first.
  for (size_t i : first_of_) firsts += i != SIZE_MAX && kept.count(i);
  while (kept.size() > kept_random_failures + firsts) {
    auto last = std::prev(kept.end());
    while (first(last->first)) --last;
    kept.erase(last);
  }
}
