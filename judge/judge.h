// The judging from start to end: the instances (corpus, case files, random
// ones), the sandbox and the workers, the runs, the shrinking and diagnosis
// of the first failure of each verdict, and the reports. Returns the exit
// status: 0 when every instance agreed, 1 when any did not, 2 for a setup
// error (with a one-line message on standard error).
#pragma once

#include <string>

#include "options.h"

int run_judge(const options_t& options);

// The report of --check-sandbox for the limits of `options`; `complete`
// tells whether the runs would be sealed.
std::string check_sandbox_text(const options_t& options, bool& complete);
