#include "reports/report_kinds.h"

#include <cstdio>
#include <cstdlib>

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

// A student's feedback: the text report of a graded student, as --reveal
// allows; else why there was nothing to judge, and the score.
std::string feedback_text(const student_view_t& s) {
  const results_t& r = s.results;
  if (s.record.status != status_graded) {
    const std::string& m = s.record.message;
    return s.record.status + ": " + m + (m.empty() || m.back() == '\n' ? "" : "\n") +
           score_text(r) + "\n";
  }
  std::string feedback;
  char* text = nullptr;
  size_t size = 0;
  if (FILE* f = open_memstream(&text, &size)) {
    print_setting(f, r, s.corpus_cases, s.case_files);
    print_report(f, r, r.reveal);
    fclose(f);
    feedback.assign(text, size);
    free(text);
  }
  return feedback;
}

const std::vector<report_kind_t> kinds = {
    // The text report: on standard output for one program.
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "feedback.txt", feedback_text, nullptr,
     nullptr},
    {"--save", "DIR", "write each failing instance and its outputs to DIR",
     &report_paths_t::save_dir, nullptr, save_failures, nullptr, nullptr, nullptr, nullptr},
    {"--json", "FILE", "write a machine-readable report", &report_paths_t::json_file, json_report,
     nullptr, nullptr, nullptr, nullptr, nullptr},
    {"--junit", "FILE", "write a JUnit XML report", &report_paths_t::junit_file, junit_report,
     nullptr, "junit.xml", nullptr, nullptr, nullptr},
    {"--gradescope", "FILE", "write a Gradescope results.json", &report_paths_t::gradescope_file,
     gradescope_results, nullptr, "results.json", nullptr, nullptr, nullptr},
    {"--prairielearn", "FILE", "write a PrairieLearn results.json",
     &report_paths_t::prairielearn_file, prairielearn_results, nullptr, nullptr, nullptr, nullptr,
     nullptr},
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
    const std::string& path = k.path ? paths.*k.path : std::string();
    std::string error;
    if (!path.empty() && k.text && !write_file(path, k.text(r), error)) failed(error);
  }
  for (const auto& k : kinds) {
    const std::string& path = k.path ? paths.*k.path : std::string();
    std::string error;
    if (!path.empty() && k.folder && !k.folder(path, r, error)) failed(error);
  }
  return status;
}

namespace {

// One of the class's files, written whole; a failure is said without the
// system's words.
bool write_class_file(const std::string& path, const std::string& text, std::string& error) {
  if (write_file(path, text, error)) return true;
  error = path + ": cannot be written";
  return false;
}

}  // namespace

bool write_student_files(const std::string& home, const student_view_t& s, std::string& error) {
  for (const auto& k : kinds)
    if (k.student_file &&
        !write_class_file(home + "/" + k.student_file,
                          k.student_text ? k.student_text(s) : k.text(s.results), error))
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
