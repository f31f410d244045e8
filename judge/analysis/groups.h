// Scores by fault: every instance falls into one named group by what it
// tests, each group carries points, and a program earns a group's points
// when every instance of the group agreed. Corpus cases are grouped by
// their names, case files and random instances by what the judge's own
// evaluator (model.h) finds in them: which wrong reading changes the
// outcome, why the reference rejects the input, which constructs occur.
// The group `time` has no instances of its own: it is passed when no run
// ended at the time limit and no instance was left out for time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct group_t {
  std::string name;   // a word: "precedence", "wrapping", ...
  std::string title;  // in words, for the reports
  double points = 0;
};

// The groups in the order the reports show them, with the default points
// (100 in all).
std::vector<group_t> default_groups();

// Name of the group that has no instances of its own.
constexpr const char* time_group = "time";

// Reads a file of "NAME POINTS" lines (blank lines and lines starting with
// '#' ignored) into `groups`; a group not named keeps its points. False
// with the reason (file and line) on an unknown name or a bad number.
bool load_group_points(const std::string& path, std::vector<group_t>& groups, std::string& error);

// The group of the corpus case `name`.
std::string corpus_case_group(const std::string& name);

// The group of any other instance, from its text.
std::string instance_group(const std::string& text);

// The position of `name` in `groups`, or groups.size().
size_t group_index(const std::vector<group_t>& groups, const std::string& name);

// A group's result for one program.
struct group_result_t {
  std::string name, title;
  double points = 0;  // earned
  double max_points = 0;
  uint64_t instances = 0;  // in the group
  uint64_t failed = 0;     // did not agree
  uint64_t skipped = 0;    // not run (budget, time, a program failing everywhere)
  bool passed = true;
  size_t first_failure = SIZE_MAX;  // the first instance that failed or was skipped
  std::string first_label;          // its label, filled in by the judge
};

// How one instance went, for scoring.
enum class instance_state : char { agreed, failed, skipped };

// Every group's result (a group without instances, other than `time`, has
// no points to earn): `group_of` gives each instance's group (a position
// in `groups`), `state` how it went; `timed_out` counts the runs that
// ended at the time limit.
std::vector<group_result_t> score_groups(const std::vector<group_t>& groups,
                                         const std::vector<size_t>& group_of,
                                         const std::vector<instance_state>& state,
                                         uint64_t timed_out);
