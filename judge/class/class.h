// Grading a class: every entry of the folder SUBMISSIONS (a folder or a
// single file per student, named after the student; entries.h) copied,
// built and judged on the same instances (one seed for the class) by the
// grader (grader.h), and the class's files written after each student
// (resume.h, reports/report_kinds.h). A class cut short is resumed where
// it stopped; the shares of a class graded apart (--shard K/N) are merged
// by merge.h.
//
// DIR (--out) holds gradebook.csv, report.html, class.txt (the seed and
// the settings) and per student STUDENT/feedback.txt, results.json
// (Gradescope), junit.xml, replay.sh, record.txt and build/ (the copy
// that was built and run).
#pragma once

#include "options.h"

// --class SUBMISSIONS --out DIR; the exit status (0, or 2 for a setup
// error with its message on standard error).
int run_class(const options_t& options);
