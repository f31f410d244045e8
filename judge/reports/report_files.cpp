/*
 * Writes each report that has a non-empty path and carries on after a failure, so that one bad
 * path does not cost the other reports. The lambda holds `status` by reference: a failed write
 * sets it to 2, and otherwise the caller's value comes back unchanged.
 */
#include "reports/report_files.h"

#include "reports/json_report.h"
#include "reports/junit_report.h"
#include "reports/platform_results.h"
#include "reports/save.h"
#include "util/files.h"
#include "util/messages.h"

int write_report_files(const report_files_t& files, const results_t& r, int status) {
  auto write = [&](const std::string& path, const std::string& text) {
    std::string error;
    if (!write_file(path, text, error)) {
      print_error(error);
      status = 2;
    }
  };
  if (!files.json_file.empty()) write(files.json_file, json_report(r));
  if (!files.junit_file.empty()) write(files.junit_file, junit_report(r));
  if (!files.gradescope_file.empty()) write(files.gradescope_file, gradescope_results(r));
  if (!files.prairielearn_file.empty()) write(files.prairielearn_file, prairielearn_results(r));
  std::string error;
  if (!files.save_dir.empty() && !save_failures(files.save_dir, r, error)) {
    print_error(error);
    status = 2;
  }
  return status;
}
