// Grading one student of a class: the entry copied into its folder's build/,
// built there in the sandbox (running/build.h guesses how, or --build and
// --run say), judged on the class's instances, and the student's files
// written: the record, from which come the reports of report_kinds.h
// (what the student may see), and replay.sh, which judges the first
// failure again from any working directory (the teacher's: it names the
// class's seed by DIR/class.txt).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "class/entries.h"
#include "judging.h"
#include "options.h"
#include "reports/student_record.h"
#include "running/build.h"
#include "running/sandbox.h"

// The judge could not judge a student (its runner or reference failed):
// no grade, the class stops, and the student is graded again when it is
// resumed.
struct judge_failure_t : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class grader_t {
 public:
  // `o` as the class was given, `budget` the class's per student, builds
  // in `build_sandbox`.
  grader_t(const options_t& o, const judging_t& judging, const std::filesystem::path& out,
           double budget, const sandbox_setup_t& build_sandbox)
      : o_(o), judging_(judging), out_(out), budget_(budget), sandbox_(build_sandbox) {}

  // Grades one entry into out/STUDENT; its record, with `key`; `judged`,
  // when given, counts the instances judged so far. Throws
  // judge_failure_t.
  student_record_t grade(const entry_t& entry, const std::string& key,
                         std::atomic<uint64_t>* judged = nullptr);

 private:
  student_record_t not_graded(const std::string& student, const char* status,
                              const std::string& message, results_t& r) const;
  bool build_program(const std::string& student, const std::filesystem::path& dir,
                     build_plan_t& plan, results_t& r, student_record_t& failed) const;
  student_record_t build_and_judge(const std::string& student, const std::filesystem::path& dir,
                                   const std::string& single, results_t& r,
                                   std::atomic<uint64_t>* judged) const;
  void write_student(const std::filesystem::path& home, const student_record_t& rec) const;

  const options_t& o_;
  const judging_t& judging_;
  std::filesystem::path out_;
  double budget_;
  sandbox_setup_t sandbox_;
  std::string notes_;  // what of the submission being graded was left out, and why
};
