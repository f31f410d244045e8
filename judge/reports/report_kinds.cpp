/*
 * Turns one table of report kinds into files on disk. Three writers walk the same rows, each
 * reading its own columns: write_report_files for one program's results, write_student_files for a
 * student's record, write_class_files for the class. A null column keeps a row out of the pass
 * that reads it, so one row can serve several passes. The first writer goes on past a failure and
 * tells of it in the status, while the other two stop at the first.
 */
#include "reports/report_kinds.h"

#include <cstdio>

#include "reports/gradebook.h"
#include "reports/html_report.h"
#include "reports/json_report.h"
#include "reports/junit_report.h"
#include "reports/platform_results.h"
#include "reports/save.h"
#include "reports/text_report.h"
#include "util/files.h"
#include "util/messages.h"

namespace {

// A student's feedback: the setting and the summary of a judged student,
// then each failed group as the student is shown it; else why there was
// nothing to judge, and the score.
std::string feedback_text(const student_record_t& r) {
  if (r.status != status_graded && r.status != status_incomplete) {
    const std::string& m = r.message;
    // The newline is added only where a message lacks one, so the score starts its own line either
    // way; after an empty message it follows the status directly.
    return r.status + ": " + m + (m.empty() || m.back() == '\n' ? "" : "\n") + score_line(r) + "\n";
  }
  std::string feedback = r.setting + "\n" + r.summary;
  // A failed group worth no points is left out.
  for (const auto& g : r.groups)
    if (g.max_points > 0 && !g.passed) feedback += "\n" + g.shown;
  return feedback;
}

// Rows are filled by position, in the field order of report_kind_t. The student and class passes
// test only the file name, so a row that names a file must also give the function beside it.
const std::vector<report_kind_t> kinds = {
    // The text report: on standard output for one program.
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "feedback.txt", feedback_text, nullptr,
     nullptr},
    {"--save", "DIR", "write each failing instance and its outputs to DIR",
     &report_paths_t::save_dir, nullptr, save_failures, nullptr, nullptr, nullptr, nullptr},
    {"--json", "FILE", "write a machine-readable report", &report_paths_t::json_file, json_report,
     nullptr, nullptr, nullptr, nullptr, nullptr},
    {"--junit", "FILE", "write a JUnit XML report", &report_paths_t::junit_file, junit_report,
     nullptr, "junit.xml", junit_of_groups, nullptr, nullptr},
    {"--gradescope", "FILE", "write a Gradescope results.json", &report_paths_t::gradescope_file,
     gradescope_of_program, nullptr, "results.json", gradescope_results, nullptr, nullptr},
    {"--prairielearn", "FILE", "write a PrairieLearn results.json",
     &report_paths_t::prairielearn_file, prairielearn_of_program, nullptr, nullptr, nullptr,
     nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "gradebook.csv",
     [](const class_info_t&, const std::vector<student_record_t>& records) {
       return gradebook_csv(records);
     }},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "report.html",
     class_page},
};

}  // namespace

const std::vector<report_kind_t>& report_kinds() { return kinds; }

int write_report_files(const report_paths_t& paths, const results_t& r, int status) {
  auto failed = [&](const std::string& error) {
    print_error(error);
    status = 2;
  };
  for (const auto& k : kinds) {
    // One branch is a temporary, so the conditional gives a copy, which the reference keeps alive
    // for this turn of the loop.
    const std::string& path = k.path ? paths.*k.path : std::string();
    std::string error;
    if (!path.empty() && k.text && !write_file(path, k.text(r), error)) failed(error);
  }
  // A second pass, since the --save row stands before the file rows in the table and folders are
  // written last.
  for (const auto& k : kinds) {
    const std::string& path = k.path ? paths.*k.path : std::string();
    std::string error;
    if (!path.empty() && k.folder && !k.folder(path, r, error)) failed(error);
  }
  return status;
}

namespace {

// One of the class's files, replaced whole; a failure is said without the
// system's words.
bool write_class_file(const std::string& path, const std::string& text, std::string& error) {
  if (replace_file(path, text, error)) return true;
  error = path + ": cannot be written";
  return false;
}

}  // namespace

bool write_student_files(const std::string& home, const student_record_t& r, std::string& error) {
  // Files replaced before a failure stay replaced.
  for (const auto& k : kinds)
    if (k.student_file && !write_class_file(home + "/" + k.student_file, k.student_text(r), error))
      return false;
  return true;
}

bool write_class_files(const std::string& out, const class_info_t& info,
                       const std::vector<student_record_t>& records, std::string& error) {
  for (const auto& k : kinds)
    if (k.class_file &&
        !write_class_file(out + "/" + k.class_file, k.class_text(info, records), error))
      return false;
  return true;
}
