#include "reports/student_record.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "analysis/stack_trace.h"
#include "reports/text_report.h"
#include "util/text.h"

namespace {

// What a record keeps of a program's text.
std::string kept(const std::string& s) { return excerpt(s, record_text_lines, record_text_bytes); }

// A program's text for the gradebook and the page: control bytes shown
// as the report shows them, other bytes (UTF-8 text) as they are.
std::string readable(const std::string& text) {
  std::string r;
  for (char c : text)
    r += static_cast<unsigned char>(c) >= 0x80 ? std::string(1, c) : visible(std::string(1, c));
  return r;
}

// The record of one failure, its texts as the record keeps them.
record_failure_t failure_record(const results_t& r, const failure_t& f) {
  const judged_t& j = f.shrunk ? f.shrunk_judged : f.judged;
  record_failure_t shown;
  shown.verdict = verdict_name(f.judged.verdict);
  if (f.judged.verdict == verdict_t::crash)
    shown.verdict += " (" + signal_name(f.judged.run.outcome.signal) + ")";
  shown.label = instance_label(f.id);
  shown.input = kept(shown_input(f));
  shown.expected_out = kept(j.expected.out);
  shown.expected_err = kept(j.expected.err);
  shown.expected_end = ending_text(j.expected, nullptr);
  shown.actual_out = kept(j.run.outcome.out);
  shown.actual_err = kept(j.run.outcome.err);
  shown.actual_end = ending_text(j.run.outcome, &j.run);
  shown.diagnosis = excerpt(f.diagnosis, 4, record_diagnosis_bytes);
  shown.replay = replay_command(r, f);
  return shown;
}

// What a student is told of the judging as a whole: what could not be
// judged, the instances, what was not run, a program failing on every
// input, and the score.
std::string summary_of(const results_t& r) {
  std::string s;
  if (!r.error.empty())
    s += "could not be judged: " + excerpt(r.error, record_text_lines, record_message_bytes) + "\n";
  s += std::to_string(r.instances) + (r.instances == 1 ? " instance" : " instances") + " judged, " +
       std::to_string(r.agreed()) + " agreed with the reference\n";
  if (!r.skip_reason.empty()) s += r.skip_reason + "\n";
  if (r.fails_every_input)
    s += "fails on every input; its standard error begins:\n" +
         visible(excerpt(r.every_input_text, record_text_lines, record_text_bytes));
  return s + score_text(r) + "\n";
}

// The diagnosis beside the first failed group: one failure's own, or its
// verdict and instance.
std::string diagnosis_of(const record_failure_t& f) {
  return f.diagnosis.empty() ? f.verdict + " on " + f.label : f.diagnosis;
}

}  // namespace

student_record_t record_of(const results_t& r, const std::string& student) {
  student_record_t record;
  record.student = student;
  record.score = r.score();
  record.max_score = r.max_score();
  record.instances = r.instances;
  record.agreed = r.agreed();
  record.skipped = r.skipped;
  record.counts = r.counts;
  const group_result_t* first_failed = r.first_failed_group();
  if (first_failed) record.first_failed_group = first_failed->name;
  for (const auto& g : r.groups)
    if (!g.passed && g.max_points > 0) record.failed_groups.push_back(g.name);
  if (r.incomplete) record.status = status_incomplete;
  record.message = r.skip_reason;
  if (r.fails_every_input) {
    const std::string begins = readable(kept(r.every_input_text));
    const std::string exception = uncaught_exception(r.every_input_text);
    record.diagnosis =
        "fails on every input: " +
        (exception.empty() ? first_lines(begins, 1)
                           : readable("ended with an uncaught exception: " + exception));
    if (!record.diagnosis.empty() && record.diagnosis.back() == '\n') record.diagnosis.pop_back();
    record.message =
        "the first runs all failed alike, whatever the input; standard error begins:\n" + begins +
        (r.skip_reason.empty() ? "" : "\n" + r.skip_reason);
  }
  // The failure shown beside the first failed group is that group's own.
  auto of_first_group = [&](const failure_t& f) {
    return first_failed && instance_label(f.id) == first_failed->first_label;
  };
  for (const auto& f : r.failures) {
    if (!f.reported && !of_first_group(f)) continue;
    const record_failure_t shown = failure_record(r, f);
    if (of_first_group(f) && !r.fails_every_input) record.diagnosis = diagnosis_of(shown);
    // The first failed group's own failure first.
    record.failures.insert(of_first_group(f) ? record.failures.begin() : record.failures.end(),
                           shown);
  }
  if (record.diagnosis.empty() && !record.failures.empty())
    record.diagnosis = diagnosis_of(record.failures[0]);
  record.diagnosis = excerpt(record.diagnosis, 4, record_diagnosis_bytes);
  record.message = excerpt(record.message, record_text_lines, record_message_bytes);
  return record;
}

void show_to_student(student_record_t& record, const results_t& shown, const std::string& setting) {
  record.setting = excerpt(setting, record_text_lines, record_text_bytes);
  record.summary = summary_of(shown);
  record.groups.clear();
  for (const auto& g : shown.groups) {
    record_group_t s{g.name,      g.title,  g.points,  g.max_points,
                     g.instances, g.failed, g.skipped, g.passed ? 1u : 0u,
                     ""};
    s.shown = excerpt(group_text(shown, g, shown.reveal), record_shown_lines, record_shown_bytes);
    record.groups.push_back(s);
  }
}

student_record_t record_of_program(const results_t& r) {
  student_record_t record = record_of(r, "");
  show_to_student(record, for_student(r), "");
  record.seconds = r.seconds;
  return record;
}

std::string score_line(const student_record_t& r) {
  return score_words(r.score, r.max_score, r.failed_groups);
}
