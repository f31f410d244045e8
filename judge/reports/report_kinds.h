// The kinds of report, one row each, the one place to add a report: the
// option that asks for it for one program and where its path is kept, its
// writer, the file it is for each student of a class (written from the
// student's record), and the class's own files. Every list of reports is made from this table: the
// options' rows (options.cpp), the outputs that the runs' user must not reach (judge.cpp), the
// files written for one program, those of each student and those of the class (class/).
#pragma once

#include <string>
#include <vector>

#include "reports/class_info.h"
#include "reports/results.h"
#include "reports/student_record.h"

// Where each report of one program goes; "" for one not asked for.
struct report_paths_t {
  std::string save_dir;
  std::string json_file;
  std::string junit_file;
  std::string gradescope_file;
  std::string prairielearn_file;
};

struct report_kind_t {
  // For one program: the option ("--json"), its value ("FILE" or "DIR")
  // and help line, where its path is kept; nullptr for none.
  const char* option;
  const char* value;
  const char* help;
  std::string report_paths_t::*path;
  // Its writer: a file's text, or the files of a folder (false with the
  // reason when one cannot be written).
  std::string (*text)(const results_t& r);
  bool (*folder)(const std::string& dir, const results_t& r, std::string& error);
  // For each student of a class: the file in DIR/students/STUDENT and its
  // text, from the student's record (what the student may see); nullptr
  // for none.
  const char* student_file;
  std::string (*student_text)(const student_record_t& r);
  // For the class: the file in DIR and its text; nullptr for none.
  const char* class_file;
  std::string (*class_text)(const class_info_t& info, const std::vector<student_record_t>& records);
};

// Every kind, in the order of the help text and of the files written.
const std::vector<report_kind_t>& report_kinds();

// Writes every report of one program that `paths` asks for (the files,
// then the folders), saying on standard error which could not be
// written; 2 when one could not, else `status`.
int write_report_files(const report_paths_t& paths, const results_t& r, int status);

// Every file of a student's into `home`, from the record, each replaced
// whole (never written through a link); false with the reason (the first
// file that could not be written).
bool write_student_files(const std::string& home, const student_record_t& r, std::string& error);

// Every file of the class's into `out`; false with the reason.
bool write_class_files(const std::string& out, const class_info_t& info,
                       const std::vector<student_record_t>& records, std::string& error);
