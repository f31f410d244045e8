// The judging from start to end: the instances (corpus, case files, random
// ones) and their groups, the sandbox and the workers, the runs within the
// budget, the shrinking and diagnosis of the first failure of each
// verdict, the scores, and the reports.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "judging.h"
#include "options.h"
#include "reports/results.h"

// Prints "tamrilo8-hw12k-judge: MESSAGE" on standard error; the exit
// status of a setup error, 2.
int setup_error(const std::string& message);

// A seed from the clock.
uint64_t clock_seed();

// Judges o.program with o.args into r, printing nothing but the progress
// line on a terminal; `started`, when given, is called with the setting
// once the workers run; `judged`, when given, counts the instances judged
// so far (for another thread's progress line). False when the judging
// could not go on: then r.error says why, and r holds what was known by
// then.
bool judge_program(const options_t& o, const judging_t& judging, results_t& r,
                   const std::function<void(const results_t&)>& started = nullptr,
                   std::atomic<uint64_t>* judged = nullptr);

// The single program mode. Returns the exit status: 0 when every instance
// agreed, 1 when any did not, 2 for a setup error (with a one-line
// message on standard error; the report files are written all the same).
int run_judge(const options_t& options);

// The report of --check-sandbox for the limits of `options`; `complete`
// tells whether the runs would be sealed.
std::string check_sandbox_text(const options_t& options, bool& complete);

// The report files that the options ask for (--json, --junit, --save,
// --gradescope, --prairielearn); 2 when one cannot be written, else `status`.
int write_reports(const options_t& o, const results_t& r, int status);
