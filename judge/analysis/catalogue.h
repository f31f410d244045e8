// The catalogue of faults: the wrong readings students make, rule by rule
// of the input language, of the evaluation and of the result line, each a
// small function over the judge's model (oracles/model.h): how the
// program reads (a reading of the model), what of the input it sees (a
// change of the text before it), how it writes what it found (a change
// of the model's outcome). Each names the graded groups it may cost (one,
// at most two), so that the graded set can be checked against it (every
// fault changes some instance of its groups and of no other group's) and
// a failure that a fault explains exactly can be charged to the fault's
// group (analysis/groups.h), shown by the fault's name on the class page
// and diagnosed in its words (analysis/diagnosis.h).
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "oracles/model.h"
#include "running/outcome.h"

struct fault_t {
  const char* name;                          // a word: "minus-from-the-right"
  const char* words;                         // what the diagnosis says
  std::array<const char*, 2> groups;         // the groups it may cost; the second may be null
  void (*reading)(reading_t&);               // how it reads, or null: as the reference does
  std::string (*input)(const std::string&);  // what it reads of the input, or null: all
  void (*output)(outcome_t&);                // how it writes, or null: as the model says
};

// Every fault, in the order the diagnosis tries them.
const std::vector<fault_t>& catalogue();

// The position of the fault named `name`, or catalogue().size().
size_t fault_index(const std::string& name);

// No fault: the position of none.
constexpr uint32_t no_fault = UINT32_MAX;

// How a program with fault f runs on `text`: its outcome, or that it never
// ends (time_exceeded) or crashes (the signal). False when the judge's
// evaluator gives up on the instance.
bool predicted_run(const fault_t& f, const std::string& text, run_t& run);

// Whether `actual` is what f predicts for `text`: the same outputs and
// status, the same signal of a crash, or a run that did not end.
bool explains(const fault_t& f, const std::string& text, const run_t& actual);

// Whether `text` still holds the construct of the group `group`: some
// fault that may cost the group gives another outcome on it than the
// model's own reading (in content or in form). True for a group that no
// fault names (nothing to keep).
bool shows_group(const std::string& group, const std::string& text);

// The faults that explain a run, as a set of positions in catalogue().
constexpr size_t faults_at_most = 128;
using fault_set_t = std::bitset<faults_at_most>;

// Every fault that explains the program's run on `text`, where the model's
// own reading gives `expected` (else none).
fault_set_t explaining_faults(const std::string& text, const outcome_t& expected,
                              const run_t& actual);

// The first fault of a set, or no_fault.
uint32_t first_fault(const fault_set_t& set);

// The first fault that explains the program's run on `text`, where the
// model's own reading gives `expected` (else nothing is trusted); no_fault
// when none does. With `allowed`, only the faults it allows are tried.
using fault_filter_t = std::function<bool(uint32_t fault)>;
uint32_t explaining_fault(const std::string& text, const outcome_t& expected, const run_t& actual,
                          const fault_filter_t& allowed = nullptr);
