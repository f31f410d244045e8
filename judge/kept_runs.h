// What the judge keeps of one program's runs: each named instance's run
// and score (the corpus, the case files, the graded set: a few hundred);
// of the random ones, which may be a billion, only their counts and the
// failures of the lowest numbers; the outputs of the first failure of
// each verdict in full, of every other failure cut. So the memory of a
// judging does not grow with the number of random instances.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "analysis/groups.h"
#include "analysis/verdict.h"
#include "judging.h"
#include "reports/results.h"

// The failing random instances kept, those of the lowest numbers, besides
// the first of each verdict (which is kept whatever its number).
constexpr size_t kept_random_failures = 1000;

// What the runs of one program found.
struct runs_t {
  // Per named instance (instances/instances.h): its run, whether it was
  // run, how it scored.
  std::vector<judged_t> all;
  std::vector<char> done;
  std::vector<instance_score_t> scores;
  // The failing random instances kept, by their position in the list.
  std::map<size_t, judged_t> random_failures;

  // Every failing instance kept, in the order of the list.
  std::vector<std::pair<size_t, const judged_t*>> failing() const;
};

// How a run scores, by its layers (analysis/layers.h).
instance_score_t score_of(const judged_t& j);
// Adds to a graded instance's score the faults of the catalogue that
// explain its wrong content or form exactly, while its outputs are whole.
void add_faults(instance_score_t& score, const std::string& input, const judged_t& j);

// Keeps the runs of one judging into a runs_t, one run at a time.
class kept_runs_t {
 public:
  kept_runs_t(const judging_t& judging, runs_t& runs);

  // A run of instance i.
  void keep(size_t i, const judged_t& j);
  // The run of instance i (a failure that is kept), taken back before it
  // is run again.
  void forget(size_t i);
  // The kept run of instance i, or null.
  judged_t* of(size_t i);

  uint64_t judged() const { return judged_; }
  uint64_t failed() const { return failed_; }
  // The counts into r: per verdict, of the graded set, of the random
  // instances together, and per named instance (for the JUnit report).
  void count(results_t& r) const;

 private:
  void first_of(size_t i, verdict_t v);
  void drop_beyond_the_kept();

  const judging_t& judging_;
  runs_t& runs_;
  uint64_t judged_ = 0, failed_ = 0;
  std::vector<size_t> first_of_ = std::vector<size_t>(verdict_count, SIZE_MAX);
  std::vector<uint64_t> random_counts_ = std::vector<uint64_t>(verdict_count, 0);
  double random_seconds_ = 0;
};
