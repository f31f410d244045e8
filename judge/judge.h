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

// A seed from the clock (short enough to be typed again from the report),
// and a secret one: 64 bits from the system's random source.
uint64_t clock_seed();
uint64_t random_seed();

// The seed in the file at `path` (--seed-file): a number alone, or the line
// "seed N" of a class's class.txt. Where there is no file, one is made
// with a new secret seed, readable by its owner alone, and said so on
// standard error. False with the reason.
bool seed_from_file(const std::string& path, uint64_t& seed, std::string& error);

// The seed the options give: --seed, --seed-file, or the clock's.
bool seed_of(const options_t& o, uint64_t& seed, std::string& error);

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
