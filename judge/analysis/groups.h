// Scores by fault: the graded set (instances/aimed.h) falls into named
// groups, each aimed at one construct, each carrying points. A program
// earns a group's points when every instance of the group was run and
// its content was right (analysis/layers.h), and, for the two groups of
// the form, when the form of every run with the right content was right
// too: `format` over the accepted inputs, `error-report` over the rejected
// ones (besides its own instances). Other instances (the corpus, random
// ones) are judged and reported but do not score.
//
// A failure that a fault of the catalogue (analysis/catalogue.h) explains
// exactly is charged to the fault's own group alone, where that group
// fails by itself (on an instance of its own that no other group's fault
// explains): one fault costs its group, even where the set cannot keep
// its construct out of another group. No points without solving: a
// program that fails alike on every input earns nothing, and the groups
// of the form count only for a program that earns some group of content.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/catalogue.h"

struct group_t {
  std::string name;   // a word: "precedence", "wrapping", ...
  std::string title;  // in words, for the reports
  double points = 0;
};

// The groups in the order the reports show them, with the default points
// (100 in all).
std::vector<group_t> default_groups();

// Reads a file of "NAME POINTS" lines (blank lines and lines starting with
// '#' ignored) into `groups`; a group not named keeps its points. False
// with the reason (file and line) on an unknown name or a bad number.
bool load_group_points(const std::string& path, std::vector<group_t>& groups, std::string& error);

// The position of `name` in `groups`, or groups.size().
size_t group_index(const std::vector<group_t>& groups, const std::string& name);

// A group's result for one program.
struct group_result_t {
  std::string name, title;
  double points = 0;  // earned
  double max_points = 0;
  uint64_t instances = 0;  // judged for the group
  uint64_t failed = 0;     // wrong for the group
  uint64_t skipped = 0;    // not run
  bool passed = true;
  size_t first_failure = SIZE_MAX;  // the first instance that failed (or was not run)
  std::string first_label;          // its label, filled in by the judge
};

// How one instance of the graded set went.
struct instance_score_t {
  bool run = false;
  bool accepted = false;  // by the reference
  bool content = false;   // see analysis/layers.h
  bool form = false;
  uint32_t fault = no_fault;  // the fault of the catalogue that explains a wrong content exactly
  fault_set_t faults{};       // every fault that explains a wrong content or form exactly
};

// Every group's result: `group_of` gives each instance's group (a position
// in `groups`, or SIZE_MAX for an instance that does not score), `scores`
// how it went. A group with no instance to judge has no points to earn.
// The faults behind the failed groups of `results`, in the catalogue's
// order: for each, the first fault of its own that explains every one of
// its failed instances (a construct of its own that one of them held and
// others did not, the runs tell apart), else the first fault of each such
// instance.
std::vector<uint32_t> faults_behind(const std::vector<group_t>& groups,
                                    const std::vector<size_t>& group_of,
                                    const std::vector<instance_score_t>& scores,
                                    const std::vector<group_result_t>& results);

std::vector<group_result_t> score_groups(const std::vector<group_t>& groups,
                                         const std::vector<size_t>& group_of,
                                         const std::vector<instance_score_t>& scores,
                                         bool fails_every_input);
