// Result files in the formats of grading platforms, written from a
// student's record (student_record.h): what the student is shown, as
// --reveal allowed, the seed hidden.
//
// Gradescope's autograder results.json:
//   {"score", "max_score", "execution_time", "output" (the summary),
//    "visibility", "stdout_visibility",
//    "tests": [{"name", "number", "score", "max_score", "output",
//               "visibility"}, ...]}  one test per group with points
// PrairieLearn's results.json:
//   {"gradable": true, "score" (0 to 1), "message", "output",
//    "tests": [{"name", "description", "points", "max_points", "message",
//               "output"}, ...]}
#pragma once

#include <string>

#include "reports/results.h"
#include "reports/student_record.h"

std::string gradescope_results(const student_record_t& r);
std::string prairielearn_results(const student_record_t& r);

// The same for one program (--gradescope FILE, --prairielearn FILE).
std::string gradescope_of_program(const results_t& r);
std::string prairielearn_of_program(const results_t& r);
