// One student's result as the class keeps it (DIR/students/STUDENT/
// record.txt): made from the results of the student's judging, and enough
// to write the gradebook, the class page and the student's own files
// again without judging anything, so that a class run resumed, or the
// shares of a class merged, give the same files as one run.
//
// It holds two views: the teacher's (the score, the counts, the failures
// with their outputs and the command that replays them, for the gradebook
// and the page) and the student's (the setting, the summary and each
// group's result with the one failure it shows, as --reveal allows, the
// seed hidden), from which feedback.txt, results.json and junit.xml are
// written. Every text a program controls is kept as an excerpt (its first
// and last lines), so that a record has a bounded size.
// Its text, record.txt, is record_file.h's.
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

// What a record keeps at most of each text: a failure's texts, the
// message (a build's first lines, what was not run), the diagnosis, and
// what a student is shown of one group.
constexpr size_t record_text_lines = 40;
constexpr size_t record_text_bytes = 2048;
constexpr size_t record_message_bytes = 4096;
constexpr size_t record_diagnosis_bytes = 400;
constexpr size_t record_shown_lines = 60;
constexpr size_t record_shown_bytes = 8192;

// A failure as the teacher sees it.
struct record_failure_t {
  std::string verdict;                                   // "wrong-output", "crash (SIGFPE)", ...
  std::string label;                                     // "case NAME", "GROUP instance N"
  std::string input;                                     // shrunk where it was
  std::string expected_out, expected_err, expected_end;  // end: "status 0", ...
  std::string actual_out, actual_err, actual_end;
  std::string diagnosis;
  std::string replay;
};

// One group's result as the student sees it.
struct record_group_t {
  std::string name, title;
  double points = 0, max_points = 0;
  uint64_t instances = 0, failed = 0, skipped = 0;
  uint64_t passed = 0;  // 1 when passed
  std::string shown;    // its result, and the block of its first failure
};

struct student_record_t {
  std::string student;
  std::string status = status_graded;
  std::string key;  // the class's key and the hash of the entry's name and files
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
  // The student's view: the setting and the summary, as the feedback
  // opens, and every group.
  std::string setting, summary;
  std::vector<record_group_t> groups;
  std::vector<record_failure_t> failures;
};

// The teacher's view of a student's results: the score, the counts, the
// groups failed and the faults of the catalogue behind them, each reported
// failure (the first failed group's own first) and the diagnosis shown
// beside the first failed group: the failure's diagnosis, else the fault
// that explains its run, else what differs, never the verdict and the
// instance's name alone.
student_record_t record_of(const results_t& r, const std::string& student);

// The student's view, from the results as the student may see them
// (for_student: the seed hidden, the program named as the student knows
// it) and the setting's lines.
void show_to_student(student_record_t& record, const results_t& shown, const std::string& setting);

// The record of one program's results, both views, for its platform files.
student_record_t record_of_program(const results_t& r);

// "score 55 of 100 (failed: precedence, time)".
std::string score_line(const student_record_t& r);
