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
  shown.diagnosis =
      excerpt(f.diagnosis.empty() && f.fault != no_fault ? catalogue()[f.fault].words : f.diagnosis,
              4, record_diagnosis_bytes);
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
  s += excerpt(flakes_text(r, r.reveal), record_text_lines, record_message_bytes);
  return s + score_text(r) + "\n";
}

// A text of a program's as a diagnosis quotes it: its first line, cut short.
std::string quoted(const std::string& text) {
  constexpr size_t quoted_bytes = 40;
  std::string line = visible(text.substr(0, text.find('\n')));
  if (line.size() > quoted_bytes) line = line.substr(0, quoted_bytes) + "...";
  return "\"" + line + "\"";
}

// What differs in a failure, where nothing explains it.
std::string what_differs(const judged_t& j) {
  const outcome_t &e = j.expected, &a = j.run.outcome;
  const std::string input =
      e.status == 0 ? "an input the reference accepts" : "an input the reference rejects";
  switch (j.verdict) {
    case verdict_t::wrong_status:
      return "exits with " + ending_text(a, &j.run) + " where the reference exits with " +
             ending_text(e, nullptr) + ", on " + input;
    case verdict_t::wrong_output:
      return "writes " + quoted(a.out) + " where the reference writes " + quoted(e.out);
    case verdict_t::wrong_error:
      return "writes " + quoted(a.err) + " on standard error where the reference writes " +
             quoted(e.err);
    default: return "on " + input;
  }
}

// The diagnosis beside the first failed group: the failure's own, else
// the fault of the catalogue that explains its run, else what differs.
std::string failure_words(const failure_t& f, const record_failure_t& shown) {
  if (!shown.diagnosis.empty()) return shown.diagnosis;
  return shown.verdict + " on " + shown.label + ": " +
         what_differs(f.shrunk ? f.shrunk_judged : f.judged);
}

// A program whose outcome changes, told first: how many instances, the first.
std::string flakes_words(const results_t& r) {
  const flake_t& x = r.flakes[0];
  return "nondeterministic: " + std::to_string(r.flakes.size()) + " graded instance" +
         (r.flakes.size() == 1 ? "" : "s") + " gave different outcomes in two runs (" +
         instance_label(x.id) + ": " + verdict_name(x.first) + ", then " + verdict_name(x.second) +
         ")";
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
  if (!r.fails_every_input)
    for (uint32_t f : r.faults) record.faults.push_back(catalogue()[f].name);
  if (r.incomplete) record.status = status_incomplete;
  record.message = r.skip_reason;
  record.nondeterministic = r.flakes.size();
  if (!r.flakes.empty())
    record.message +=
        std::string(record.message.empty() ? "" : "\n") + flakes_text(r, reveal_t::full);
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
    if (of_first_group(f) && !r.fails_every_input) record.diagnosis = failure_words(f, shown);
    // The first failed group's own failure first.
    record.failures.insert(of_first_group(f) ? record.failures.begin() : record.failures.end(),
                           shown);
  }
  for (const auto& f : r.failures)
    if (record.diagnosis.empty() && f.reported && !r.fails_every_input)
      record.diagnosis = failure_words(f, failure_record(r, f));
  if (!r.flakes.empty())
    record.diagnosis = flakes_words(r) + (record.diagnosis.empty() ? "" : "; " + record.diagnosis);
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
