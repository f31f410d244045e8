// The gradebook of a class, gradebook.csv, from the students' records.
#pragma once

#include <string>
#include <vector>

#include "reports/student_record.h"

// gradebook.csv: a header and one row per record, in the given order:
//   student,status,score,max_score,instances,agreed,skipped,crash,
//   time-limit,output-limit,memory-limit,wrong-status,wrong-output,
//   wrong-error,first_failed_group,failed_groups,diagnosis,seconds,
//   nondeterministic
// (a column added later goes last: the columns of teachers' spreadsheets
// stay where they are; a verdict's goes after wrong-error, by
// class_verdicts). nondeterministic counts the graded instances whose two
// runs gave different outcomes.
// A text cell that a spreadsheet would read as a formula (one that starts
// with =, +, -, @, a tab or a carriage return) starts with ' instead.
std::string gradebook_csv(const std::vector<student_record_t>& records);
