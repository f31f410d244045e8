// report.html: the class on one self-contained page (no network: its
// script and style are in the page, the data as JSON in a script block).
// The page's script renders the class table (sortable by any column,
// coloured by status and verdict), the groups by how many students failed
// them, the students who fail on the same shrunk instance or with the same
// diagnosis, and per student the shrunk instance, expected against actual,
// the diagnosis and the replay command. The data's strings are UTF-8 text
// as the JSON report writes them. The seed is not on the page (the replay
// commands name DIR/class.txt, which holds it). With "?sort=COLUMN" (or
// "?sort=-COLUMN", descending) in its address the table starts sorted.
#pragma once

#include <string>
#include <vector>

#include "analysis/groups.h"
#include "reports/class_info.h"
#include "reports/student_record.h"

std::string class_page(const class_info_t& info, const std::vector<student_record_t>& records);
