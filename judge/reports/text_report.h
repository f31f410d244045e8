// The text report on standard output: the setting at the start (with the
// seed), and at the end a summary and, for the first failure of each
// verdict, the shrunk instance, expected against actual per stream, the
// diagnosis and the command that replays it. Also the progress line on a
// terminal while the judging runs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "running/outcome.h"
#include "reports/results.h"

void print_setting(FILE* f, const results_t& r, size_t corpus_cases, size_t files);
void print_report(FILE* f, const results_t& r);

// The block of the report for one failure (also the JUnit failure text).
std::string failure_text(const results_t& r, const failure_t& failure);

// Bytes as the report shows them: printable ASCII as it is, a backslash
// doubled, other bytes as \t, \r, \v, \f or \xNN; newlines kept.
std::string visible(const std::string& bytes);

// How the run ended, in words: "status 0", "killed by SIGSEGV", ...
std::string ending_text(const outcome_t& o, const run_t* run);

// The progress line (on standard error, when it is a terminal).
class progress_t {
 public:
  explicit progress_t(uint64_t total);
  void update(uint64_t done, uint64_t failed);
  void finish();

 private:
  uint64_t total_;
  bool on_;
  double last_ = 0;
  double start_;
};
