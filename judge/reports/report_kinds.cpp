#include "reports/report_kinds.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    return r.status + ": " + m + (m.empty() || m.back() == '\n' ? "" : "\n") + score_line(r) + "\n";
  }
  std::string feedback = r.setting + "\n" + r.summary;
  for (const auto& g : r.groups)
    if (g.max_points > 0 && !g.passed) feedback += "\n" + g.shown;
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

namespace {

// Where a report that may go to standard output goes.
bool write_report_file(const std::string& path, const std::string& text, std::string& error) {
  if (path != standard_output) return write_file(path, text, error);
  const bool ok = fwrite(text.data(), 1, text.size(), stdout) == text.size() && fflush(stdout) == 0;
  if (!ok) error = std::string("standard output: cannot be written: ") + strerror(errno);
  return ok;
}

// "" when the file at `path` can be written (it is made and removed again
// when it is not there yet), else why not.
std::string file_not_writable(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return strerror(EISDIR);
    return access(path.c_str(), W_OK) == 0 ? "" : strerror(errno);
  }
  if (errno != ENOENT) return strerror(errno);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return strerror(errno);
  close(fd);
  unlink(path.c_str());
  return "";
}

// The same for a folder that files are written into.
std::string folder_not_writable(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) return strerror(ENOTDIR);
    return access(path.c_str(), W_OK | X_OK) == 0 ? "" : strerror(errno);
  }
  if (errno != ENOENT) return strerror(errno);
  if (mkdir(path.c_str(), 0700) != 0) return strerror(errno);
  rmdir(path.c_str());
  return "";
}

}  // namespace

bool check_report_paths(const report_paths_t& paths, std::string& error) {
  const char* to_standard_output = nullptr;
  for (const auto& k : kinds) {
    const std::string& path = k.path ? paths.*k.path : std::string();
    if (path.empty()) continue;
    const std::string named = std::string(k.option) + " " + path;
    if (path == standard_output && k.folder) {
      error = named + ": standard output takes a report file, not a folder";
      return false;
    }
    if (path == standard_output && to_standard_output) {
      error = std::string(to_standard_output) + " and " + k.option +
              " cannot both write to standard output";
      return false;
    }
    if (path == standard_output) {
      to_standard_output = k.option;
      continue;
    }
    const std::string why = k.folder ? folder_not_writable(path) : file_not_writable(path);
    if (!why.empty()) {
      error = named + ": cannot be written: " + why;
      return false;
    }
  }
  return true;
}

bool any_report(const report_paths_t& paths) {
  for (const auto& k : kinds)
    if (k.path && !(paths.*k.path).empty()) return true;
  return false;
}

bool report_to_standard_output(const report_paths_t& paths) {
  for (const auto& k : kinds)
    if (k.path && paths.*k.path == standard_output) return true;
  return false;
}

int write_report_files(const report_paths_t& paths, const results_t& r, int status) {
  auto failed = [&](const std::string& error) {
    print_error(error);
    status = 2;
  };
  for (const auto& k : kinds) {
    const std::string& path = k.path ? paths.*k.path : std::string();
    std::string error;
    if (!path.empty() && k.text && !write_report_file(path, k.text(r), error)) failed(error);
  }
  // A judging that could not go on has nothing to put in a folder.
  for (const auto& k : kinds) {
    const std::string& path = k.path ? paths.*k.path : std::string();
    std::string error;
    if (!path.empty() && k.folder && r.error.empty() && !k.folder(path, r, error)) failed(error);
  }
  return status;
}

bool write_student_files(const std::string& home, const student_record_t& r, std::string& error) {
  for (const auto& k : kinds)
    if (k.student_file && !replace_file(home + "/" + k.student_file, k.student_text(r), error))
      return false;
  return true;
}

bool write_class_files(const std::string& out, const class_info_t& info,
                       const std::vector<student_record_t>& records, std::string& error) {
  for (const auto& k : kinds)
    if (k.class_file && !write_file(out + "/" + k.class_file, k.class_text(info, records), error))
      return false;
  return true;
}
