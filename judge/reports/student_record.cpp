#include "reports/student_record.h"

#include <cstdlib>
#include <sstream>

#include "reports/text_report.h"
#include "util/text.h"

namespace {

// Bytes of each text kept in a record.
constexpr size_t record_output_bytes = 4096;

// What a record keeps of a text: its first record_output_bytes, "..." after
// them when there is more.
std::string kept_in_record(const std::string& s) {
  return s.size() <= record_output_bytes ? s : s.substr(0, record_output_bytes) + "...";
}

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
  shown.input = kept_in_record(f.shrunk ? f.shrink.text : f.input);
  shown.expected_out = kept_in_record(j.expected.out);
  shown.expected_err = kept_in_record(j.expected.err);
  shown.expected_end = ending_text(j.expected, nullptr);
  shown.actual_out = kept_in_record(j.run.outcome.out);
  shown.actual_err = kept_in_record(j.run.outcome.err);
  shown.actual_end = ending_text(j.run.outcome, &j.run);
  shown.diagnosis =
      f.diagnosis.empty() && f.fault != no_fault ? catalogue()[f.fault].words : f.diagnosis;
  shown.replay = replay_command(r, f.id);
  return shown;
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

// The diagnosis shown for a failure.
std::string failure_words(const failure_t& f, const record_failure_t& shown) {
  if (!f.diagnosis.empty()) return f.diagnosis;
  if (f.fault != no_fault) return catalogue()[f.fault].words;
  return shown.verdict + " on " + shown.label + ": " +
         what_differs(f.shrunk ? f.shrunk_judged : f.judged);
}

// The record's fields: texts, numbers ("%.6g") and counts.
struct field_t {
  const char* key;
  std::string student_record_t::*text;
  double student_record_t::*number;
  uint64_t student_record_t::*count;
};
constexpr field_t text_field(const char* key, std::string student_record_t::*m) {
  return {key, m, nullptr, nullptr};
}
constexpr field_t number_field(const char* key, double student_record_t::*m) {
  return {key, nullptr, m, nullptr};
}
constexpr field_t count_field(const char* key, uint64_t student_record_t::*m) {
  return {key, nullptr, nullptr, m};
}

// In the order of record.txt: these, then a count per verdict, then the
// closing fields, the failed groups and the failures.
constexpr field_t opening_fields[] = {
    text_field("student", &student_record_t::student),
    text_field("status", &student_record_t::status),
    text_field("key", &student_record_t::key),
    number_field("score", &student_record_t::score),
    number_field("max_score", &student_record_t::max_score),
    count_field("instances", &student_record_t::instances),
    count_field("agreed", &student_record_t::agreed),
    count_field("skipped", &student_record_t::skipped),
};
constexpr field_t closing_fields[] = {
    text_field("first_failed_group", &student_record_t::first_failed_group),
    text_field("diagnosis", &student_record_t::diagnosis),
    text_field("message", &student_record_t::message),
    number_field("seconds", &student_record_t::seconds),
    count_field("nondeterministic", &student_record_t::nondeterministic),
};
constexpr const char* failed_group_key = "failed_group";
constexpr const char* fault_key = "fault";
constexpr const char* failure_line = "failure";
constexpr std::pair<const char*, std::string record_failure_t::*> failure_fields[] = {
    {"verdict", &record_failure_t::verdict},
    {"label", &record_failure_t::label},
    {"input", &record_failure_t::input},
    {"expected_out", &record_failure_t::expected_out},
    {"expected_err", &record_failure_t::expected_err},
    {"expected_end", &record_failure_t::expected_end},
    {"actual_out", &record_failure_t::actual_out},
    {"actual_err", &record_failure_t::actual_err},
    {"actual_end", &record_failure_t::actual_end},
    {"failure_diagnosis", &record_failure_t::diagnosis},
    {"replay", &record_failure_t::replay},
};

std::string escaped(const std::string& s) {
  static const char hex[] = "0123456789abcdef";
  std::string e;
  for (unsigned char c : s) {
    if (c == '\\')
      e += "\\\\";
    else if (c == '\n')
      e += "\\n";
    else if (c < 32 || c == 127)
      e += std::string("\\x") + hex[c >> 4] + hex[c & 15];
    else
      e += static_cast<char>(c);
  }
  return e;
}

// value = { char | '\\' ( '\\' | 'n' | 'x' hex hex ) }
bool unescaped(const std::string& s, std::string& v) {
  v.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      v += s[i];
      continue;
    }
    if (++i >= s.size()) return false;
    if (s[i] == '\\')
      v += '\\';
    else if (s[i] == 'n')
      v += '\n';
    else if (s[i] == 'x' && i + 2 < s.size()) {
      v += static_cast<char>(strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      return false;
    }
  }
  return true;
}

std::string field_value(const student_record_t& r, const field_t& f) {
  return f.text ? r.*f.text : f.number ? short_number(r.*f.number) : std::to_string(r.*f.count);
}

void set_field(student_record_t& r, const field_t& f, const std::string& value) {
  if (f.text)
    r.*f.text = value;
  else if (f.number)
    r.*f.number = strtod(value.c_str(), nullptr);
  else
    r.*f.count = static_cast<uint64_t>(strtoull(value.c_str(), nullptr, 10));
}

const field_t* field_named(const std::string& key) {
  for (const auto& f : opening_fields)
    if (key == f.key) return &f;
  for (const auto& f : closing_fields)
    if (key == f.key) return &f;
  return nullptr;
}

// Sets the field `key` of the record, or of its last failure; false when
// the record has no such field.
bool set_by_key(student_record_t& r, const std::string& key, const std::string& value) {
  if (!r.failures.empty())
    for (const auto& [name, member] : failure_fields)
      if (key == name) {
        r.failures.back().*member = value;
        return true;
      }
  if (const field_t* f = field_named(key)) {
    set_field(r, *f, value);
    return true;
  }
  if (key == failed_group_key) {
    r.failed_groups.push_back(value);
    return true;
  }
  if (key == fault_key) {
    r.faults.push_back(value);
    return true;
  }
  for (verdict_t v : class_verdicts)
    if (key == verdict_name(v)) {
      r.counts[static_cast<size_t>(v)] = strtoull(value.c_str(), nullptr, 10);
      return true;
    }
  return false;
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
    record.diagnosis = "fails on every input: " + readable(first_lines(r.every_input_text, 1));
    if (!record.diagnosis.empty() && record.diagnosis.back() == '\n') record.diagnosis.pop_back();
    record.message =
        "the first runs all failed alike, whatever the input; standard error begins:\n" +
        readable(r.every_input_text) + (r.skip_reason.empty() ? "" : "\n" + r.skip_reason);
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
  // A program whose outcome changes is told so first.
  if (!r.flakes.empty()) {
    const flake_t& x = r.flakes[0];
    record.diagnosis = "nondeterministic: " + std::to_string(r.flakes.size()) + " graded instance" +
                       (r.flakes.size() == 1 ? "" : "s") +
                       " gave different outcomes in two runs (" + instance_label(x.id) + ": " +
                       verdict_name(x.first) + ", then " + verdict_name(x.second) + ")" +
                       (record.diagnosis.empty() ? "" : "; " + record.diagnosis);
  }
  return record;
}

std::string record_text(const student_record_t& r) {
  std::string t;
  auto put = [&](const char* key, const std::string& value) {
    t += std::string(key) + " " + escaped(value) + "\n";
  };
  for (const auto& f : opening_fields) put(f.key, field_value(r, f));
  for (verdict_t v : class_verdicts)
    put(verdict_name(v), std::to_string(r.counts[static_cast<size_t>(v)]));
  for (const auto& f : closing_fields) put(f.key, field_value(r, f));
  for (const auto& g : r.failed_groups) put(failed_group_key, g);
  for (const auto& f : r.faults) put(fault_key, f);
  for (const auto& f : r.failures) {
    t += std::string(failure_line) + "\n";
    for (const auto& [key, member] : failure_fields) put(key, f.*member);
  }
  return t;
}

// record = { KEY ' ' value '\n' | "failure\n" }
bool parse_record(const std::string& text, student_record_t& r, std::string& error) {
  r = student_record_t{};
  std::istringstream lines(text);
  std::string line;
  for (int n = 1; std::getline(lines, line); ++n) {
    if (line == failure_line) {
      r.failures.emplace_back();
      continue;
    }
    const size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    std::string value;
    if (space == std::string::npos || !unescaped(line.substr(space + 1), value)) {
      error = "line " + std::to_string(n) + " is not KEY VALUE";
      return false;
    }
    if (!set_by_key(r, key, value)) {
      error = "line " + std::to_string(n) + ": unknown field " + key;
      return false;
    }
  }
  if (r.student.empty()) {
    error = "no student";
    return false;
  }
  return true;
}
