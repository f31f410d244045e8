// What a judging found, as the reports show it: every instance's verdict,
// the failing instances, and for the first failure of each verdict the
// shrunk instance and the diagnosis.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/catalogue.h"
#include "analysis/groups.h"
#include "analysis/shrinker.h"
#include "analysis/verdict.h"
#include "instances/instances.h"
#include "running/run_limits.h"

struct failure_t {
  instance_id_t id;
  std::string input;
  judged_t judged;
  bool reported = false;  // the first failure of its verdict
  // Shrunk and diagnosed: each reported failure, and the first failure of
  // each group while the budget lasts.
  bool examined = false;
  bool shrunk = false;     // shrink.text is a smaller instance than input
  shrink_result_t shrink;  // when shrunk
  judged_t shrunk_judged;  // shrink.text judged, when shrunk
  std::string diagnosis;
  uint32_t fault = no_fault;  // the fault of the catalogue that explains the run, if any
};

// A graded instance whose two runs gave different outcomes (judge/flakes.h).
struct flake_t {
  instance_id_t id;
  std::string input;
  verdict_t first, second;  // the verdicts of the two runs
};

// The result of one named instance, for the JUnit report.
struct case_result_t {
  instance_id_t id;
  verdict_t verdict;
  double seconds;
};

// What the reports show of a failure (--reveal): the instance and the
// outputs where they differ; only where the output first differs; only
// the verdict.
enum class reveal_t { full, first_difference, verdict };

// How the reports name the seed: by its number; by the file it was read
// from (--seed-file), which no report shows the number of; or not at all,
// for what a student sees: there a replay line carries the instance itself.
enum class seed_shown_t { number, file, hidden };

struct results_t {
  // The setting.
  std::string program;
  std::vector<std::string> args;
  uint64_t seed = 0;
  seed_shown_t seed_shown = seed_shown_t::number;
  std::string seed_file;  // absolute, where the seed is named by its file
  uint64_t count = 0;     // random instances asked for
  int jobs = 0;
  std::string jobs_by;       // what chose the number of jobs where --jobs did not
  std::string sandbox;       // "bwrap" or "none"
  std::string sandbox_note;  // what of the isolation is missing, and why
  limits_t limits;
  bool memory_resident = false;    // memory counted as resident memory (else address space)
  bool processes_limited = false;  // the process limit is in force
  std::string replay_prefix;       // the judge's command line up to --only, shell-quoted
  // What was found.
  uint64_t instances = 0;  // instances judged
  uint64_t runs = 0;       // runs of the program, shrinking included
  std::array<uint64_t, verdict_count> counts{};
  double seconds = 0;
  bool stopped_early = false;        // --stop-on-first ended the judging
  bool interrupted = false;          // SIGINT ended it (util/interrupt.h)
  bool one_instance = false;         // --only: one instance judged, on its own
  std::vector<failure_t> failures;   // in instance order
  std::vector<case_result_t> cases;  // named instances, in order
  uint64_t graded_judged = 0;        // of the instances judged, those of the graded set
  uint64_t graded_failed = 0;
  uint64_t random_judged = 0;
  uint64_t random_failed = 0;
  double random_seconds = 0;
  // Instances not run, and why (the budget spent, runs at the time limit,
  // a program that fails on every input).
  uint64_t skipped = 0;
  std::string skip_reason;
  // A program whose first runs all failed alike whatever the input: the
  // first lines of its standard error (or how it ended), once.
  bool fails_every_input = false;
  std::string every_input_text;
  // Graded instances not run because the cap was reached.
  bool incomplete = false;
  uint64_t time_limit_reruns = 0;      // runs at the time limit made again
  std::vector<flake_t> flakes;         // the program is nondeterministic where any
  std::vector<group_result_t> groups;  // in the order of the groups
  std::vector<uint32_t> faults;  // the faults of the catalogue behind failed groups, in its order
  reveal_t reveal = reveal_t::first_difference;  // what the reports show
  // Why the judging could not go on (the exit status is then 2), or "";
  // whether the judge's own reference failed, which is no fault of the
  // program's.
  std::string error;
  bool judge_fault = false;

  uint64_t agreed() const { return counts[static_cast<size_t>(verdict_t::ok)]; }
  // Why the judging gives no score (it did not run the whole graded set
  // as a grade needs it), or "".
  std::string not_graded() const;
  double score() const;
  double max_score() const;
  // The first group not passed, or null.
  const group_result_t* first_failed_group() const;
};

// The instance a failure is shown with: the shrunk one where it was shrunk.
const std::string& shown_input(const failure_t& f);

// The command that replays the failure: the judge on this one instance
// (with the seed as r.seed_shown names it), or where the seed is hidden,
// the instance itself written to the program (`printf '...' | ./solution`).
std::string replay_command(const results_t& r, const failure_t& f);

// The seed as the reports name it: "seed 7", "seed from FILE", or "" where
// it is hidden.
std::string seed_words(const results_t& r);

// The results as a student may see them: the seed hidden.
results_t for_student(const results_t& r);
