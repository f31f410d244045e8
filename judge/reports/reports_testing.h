// Test seams of the reports: functions that only their own module calls,
// declared here for the tests alone.
#pragma once

#include <string>

namespace testing_seam {

// Text for XML: the five escapes, and every byte that XML 1.0 cannot hold
// (control bytes other than tab and newline, and bytes that are not valid
// UTF-8 characters) shown as \xNN (junit_report.cpp).
std::string xml_text(const std::string& bytes);

}  // namespace testing_seam
