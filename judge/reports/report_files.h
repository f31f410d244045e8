// The report files of one judging that the command line asks for: the
// JSON and JUnit XML reports, the platforms' results and the failing
// instances saved.
#pragma once

#include <string>

#include "reports/results.h"

// Where each goes; "" for one not asked for.
struct report_files_t {
  std::string json_file;
  std::string junit_file;
  std::string gradescope_file;
  std::string prairielearn_file;
  std::string save_dir;
};

// Writes every file asked for, saying on standard error which could not
// be written; 2 when one could not, else `status`.
int write_report_files(const report_files_t& files, const results_t& r, int status);
