// The JUnit XML report (--junit FILE): one test suite, one test case per
// corpus case and per case file, and one for all random instances, so that
// a CI system that grades one submission per job shows the result natively.
// A failing test case carries the verdict as the failure's type and
// message and the text report's block (or the verdict alone) as its text.
#pragma once

#include <string>

#include "reports/results.h"

std::string junit_report(const results_t& r);
