/*
 * Saves each failing instance as seven files that share a base name, and a second set when a
 * shrunk instance exists. The first write that fails ends the saving with its reason in `error`;
 * the files written before it stay.
 */
#include "reports/save.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "reports/text_report.h"
#include "util/files.h"

namespace {

// The exit status alone, or how the run ended otherwise.
std::string status_file(const outcome_t& o, const run_t* run) {
  // An expected outcome comes with a null run, so only its signal is looked at; for an actual run,
  // a limit that was hit also calls for words.
  if (!o.signal && !(run && (run->time_exceeded || run->output_exceeded)))
    return std::to_string(o.status) + "\n";
  return ending_text(o, run) + "\n";
}

bool save_one(const std::string& base, const std::string& input, const judged_t& j,
              std::string& error) {
  return write_file(base + ".in", input, error) &&
         write_file(base + ".expected.stdout", j.expected.out, error) &&
         write_file(base + ".expected.stderr", j.expected.err, error) &&
         write_file(base + ".expected.status", status_file(j.expected, nullptr), error) &&
         write_file(base + ".actual.stdout", j.run.outcome.out, error) &&
         write_file(base + ".actual.stderr", j.run.outcome.err, error) &&
         write_file(base + ".actual.status", status_file(j.run.outcome, &j.run), error);
}

}  // namespace

bool save_failures(const std::string& dir, const results_t& r, std::string& error) {
  // A directory that is already there is accepted, but missing parents are not created.
  if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
    error = dir + ": " + strerror(errno);
    return false;
  }
  for (const auto& failure : r.failures) {
    std::string base = dir + "/" + instance_file_base(failure.id);
    if (!save_one(base, failure.input, failure.judged, error)) return false;
    if (failure.shrunk &&
        !save_one(base + ".shrunk", failure.shrink.text, failure.shrunk_judged, error))
      return false;
  }
  return true;
}
