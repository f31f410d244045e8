// One student's result as the class keeps it (DIR/STUDENT/record.txt):
// made from the results of the student's judging, and enough to write the
// gradebook and the class page again without judging anything, so that a
// class run resumed, or the shares of a class merged, give the same
// gradebook and page as one run.
//
// record.txt holds one "KEY VALUE" line per field, the value with '\\',
// newline and other control bytes escaped (\\, \n, \xNN); a line "failure"
// starts each reported failure, whose fields follow it.
#pragma once

#include <array>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "analysis/verdict.h"
#include "reports/results.h"

// The statuses of a row.
constexpr const char* status_graded = "graded";
constexpr const char* status_build_error = "build-error";
constexpr const char* status_not_runnable = "not-runnable";
// Graded, but the cap ended its runs before every graded instance was run:
// the score counts the groups it finished.
constexpr const char* status_incomplete = "incomplete";

// The verdict columns of the class's files (record.txt, gradebook.csv, the
// class page), fixed apart from the verdicts' precedence: a new verdict
// goes last here, so that the columns of the teachers' spreadsheets stay
// where they are.
constexpr verdict_t class_verdicts[] = {
    verdict_t::crash,        verdict_t::time_limit,   verdict_t::output_limit,
    verdict_t::memory_limit, verdict_t::wrong_status, verdict_t::wrong_output,
    verdict_t::wrong_error,
};
static_assert(std::size(class_verdicts) == verdict_count - 1,
              "every verdict but ok has its column in the class's files");

struct record_failure_t {
  std::string verdict;                                   // "wrong-output", "crash (SIGFPE)", ...
  std::string label;                                     // "case NAME", "random instance N"
  std::string input;                                     // shrunk where it was
  std::string expected_out, expected_err, expected_end;  // end: "status 0", ...
  std::string actual_out, actual_err, actual_end;
  std::string diagnosis;
  std::string replay;
};

struct student_record_t {
  std::string student;
  std::string status = status_graded;
  std::string key;  // the hash of seed, settings and files it was graded with
  double score = 0, max_score = 0;
  uint64_t instances = 0, agreed = 0, skipped = 0;
  std::array<uint64_t, verdict_count> counts{};
  std::string first_failed_group;  // "" when every group passed
  std::string diagnosis;           // of the first failure, or why it was not graded
  std::string message;             // the build's first lines, what was skipped, ...
  double seconds = 0;
  // Graded instances whose two runs gave different outcomes (judge/flakes.h).
  uint64_t nondeterministic = 0;
  std::vector<std::string> failed_groups;  // groups with points not passed
  std::vector<std::string> faults;         // the catalogue's names of the faults behind them
  std::vector<record_failure_t> failures;
};

// The record of a student's results: the score, the counts, the groups
// failed and the faults of the catalogue behind them, each reported
// failure (the first failed group's own first) with its texts cut to their
// first 4096 bytes, and the diagnosis shown beside the first failed group:
// the failure's diagnosis, else the fault that explains its run, else what
// differs, never the verdict and the instance's name alone.
student_record_t record_of(const results_t& r, const std::string& student);

std::string record_text(const student_record_t& r);
// False with the reason when the text is not a record.
bool parse_record(const std::string& text, student_record_t& r, std::string& error);
