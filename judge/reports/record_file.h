// The text of a student's record, record.txt: "KEY VALUE" lines, the
// value escaped (util/text.h's escaped_line): the record's own fields, then
// sections, each opened by a line of its own ("group", "failure") and
// followed by its fields. Numbers and counts are read strictly, so that a
// record that is not the judge's is refused, not half read.
//   record = { field } { "group\n" { field } } { "failure\n" { field } }
#pragma once

#include <string>

#include "reports/student_record.h"

std::string record_text(const student_record_t& r);
// False with the reason when the text is not a record.
bool parse_record(const std::string& text, student_record_t& r, std::string& error);
