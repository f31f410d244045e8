#include "reports/gradebook.h"

#include <cstdio>

#include "util/text.h"

namespace {

// At most this much of a text in one cell.
constexpr size_t cell_bytes = 400;

// A text cell: on one line, control bytes and bytes of no UTF-8 character
// as \xNN (util/text.h's one_line), bounded; a text that a spreadsheet
// would take for a formula after a quote; quoted where CSV needs it.
std::string csv_field(const std::string& s) {
  const std::string cell =
      (!s.empty() && std::string("=+-@\t\r").find(s[0]) != std::string::npos ? "'" : "") +
      one_line(s, cell_bytes);
  if (cell.find_first_of(",\"") == std::string::npos) return cell;
  std::string q = "\"";
  for (char c : cell) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

}  // namespace

std::string gradebook_csv(const std::vector<student_record_t>& records) {
  std::string c = "student,status,score,max_score,instances,agreed,skipped";
  for (verdict_t v : class_verdicts) c += std::string(",") + verdict_name(v);
  // Columns added later go last, so that the teachers' spreadsheets keep theirs.
  c += ",first_failed_group,failed_groups,diagnosis,seconds,nondeterministic\n";
  for (const auto& r : records) {
    c += csv_field(r.student) + "," + csv_field(r.status) + "," + short_number(r.score) + "," +
         short_number(r.max_score) + "," + std::to_string(r.instances) + "," +
         std::to_string(r.agreed) + "," + std::to_string(r.skipped);
    for (verdict_t v : class_verdicts) c += "," + std::to_string(r.counts[static_cast<size_t>(v)]);
    char secs[32];
    snprintf(secs, sizeof secs, "%.1f", r.seconds);
    std::string failed;
    for (const auto& g : r.failed_groups) failed += (failed.empty() ? "" : " ") + g;
    c += "," + csv_field(r.first_failed_group) + "," + csv_field(failed) + "," +
         csv_field(r.diagnosis) + "," + secs + "," + std::to_string(r.nondeterministic) + "\n";
  }
  return c;
}
