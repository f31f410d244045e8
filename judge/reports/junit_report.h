// The JUnit XML report (--junit FILE), so that a CI system that grades one
// submission per job shows the result natively: one test suite with one
// test case per group (its points in the name, failed when the group is
// not passed), one per corpus case and per case file, one for the random
// instances together, and one per failing random instance (the first 50)
// with its input, seed and replay command. A failing test case carries the
// verdict as the failure's type and the report's block for the failure
// (as --reveal allows) as its text. A judging that could not go on is one
// test case with an error.
#pragma once

#include <string>

#include "reports/results.h"
#include "reports/student_record.h"

std::string junit_report(const results_t& r);

// A student's JUnit report, from the record: one test case per group, as
// the student is shown it (no case per instance, so that it shows no more
// instances than the groups' own), and one with an error for a submission
// that was not judged.
std::string junit_of_groups(const student_record_t& r);
