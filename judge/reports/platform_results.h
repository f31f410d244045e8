// Result files in the formats of grading platforms, from one program's
// results, showing what --reveal allows (report.h):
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

std::string gradescope_results(const results_t& r);
std::string prairielearn_results(const results_t& r);

// The summary for a student: the score, what was not run and why, a
// program failing on every input, a judging that could not go on.
std::string student_summary(const results_t& r);
