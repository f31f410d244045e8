#include "reports/gradebook.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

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

std::string number(double v) {
  char b[32];
  snprintf(b, sizeof b, "%.6g", v);
  return b;
}

std::string csv_field(const std::string& s) {
  std::string one_line =
      !s.empty() && std::string("=+-@\t\r").find(s[0]) != std::string::npos ? "'" : "";
  for (char c : s) one_line += c == '\n' || c == '\r' ? ' ' : c;
  if (one_line.find_first_of(",\"") == std::string::npos) return one_line;
  std::string q = "\"";
  for (char c : one_line) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

}  // namespace

std::string record_text(const student_record_t& r) {
  std::string t;
  auto put = [&](const char* key, const std::string& value) {
    t += std::string(key) + " " + escaped(value) + "\n";
  };
  put("student", r.student);
  put("status", r.status);
  put("key", r.key);
  put("score", number(r.score));
  put("max_score", number(r.max_score));
  put("instances", std::to_string(r.instances));
  put("agreed", std::to_string(r.agreed));
  put("skipped", std::to_string(r.skipped));
  for (verdict_t v : class_verdicts)
    put(verdict_name(v), std::to_string(r.counts[static_cast<size_t>(v)]));
  put("first_failed_group", r.first_failed_group);
  put("diagnosis", r.diagnosis);
  put("message", r.message);
  put("seconds", number(r.seconds));
  for (const auto& g : r.failed_groups) put("failed_group", g);
  for (const auto& f : r.failures) {
    t += "failure\n";
    put("verdict", f.verdict);
    put("label", f.label);
    put("input", f.input);
    put("expected_out", f.expected_out);
    put("expected_err", f.expected_err);
    put("expected_end", f.expected_end);
    put("actual_out", f.actual_out);
    put("actual_err", f.actual_err);
    put("actual_end", f.actual_end);
    put("failure_diagnosis", f.diagnosis);
    put("replay", f.replay);
  }
  return t;
}

// record = { KEY ' ' value '\n' | "failure\n" }
bool parse_record(const std::string& text, student_record_t& r, std::string& error) {
  r = student_record_t{};
  std::istringstream lines(text);
  std::string line;
  int n = 0;
  while (std::getline(lines, line)) {
    ++n;
    if (line == "failure") {
      r.failures.emplace_back();
      continue;
    }
    size_t space = line.find(' ');
    std::string key = line.substr(0, space), value;
    if (space == std::string::npos || !unescaped(line.substr(space + 1), value)) {
      error = "line " + std::to_string(n) + " is not KEY VALUE";
      return false;
    }
    auto count = [&]() { return static_cast<uint64_t>(strtoull(value.c_str(), nullptr, 10)); };
    record_failure_t* f = r.failures.empty() ? nullptr : &r.failures.back();
    if (f && key == "verdict")
      f->verdict = value;
    else if (f && key == "label")
      f->label = value;
    else if (f && key == "input")
      f->input = value;
    else if (f && key == "expected_out")
      f->expected_out = value;
    else if (f && key == "expected_err")
      f->expected_err = value;
    else if (f && key == "expected_end")
      f->expected_end = value;
    else if (f && key == "actual_out")
      f->actual_out = value;
    else if (f && key == "actual_err")
      f->actual_err = value;
    else if (f && key == "actual_end")
      f->actual_end = value;
    else if (f && key == "failure_diagnosis")
      f->diagnosis = value;
    else if (f && key == "replay")
      f->replay = value;
    else if (key == "student")
      r.student = value;
    else if (key == "status")
      r.status = value;
    else if (key == "key")
      r.key = value;
    else if (key == "score")
      r.score = strtod(value.c_str(), nullptr);
    else if (key == "max_score")
      r.max_score = strtod(value.c_str(), nullptr);
    else if (key == "instances")
      r.instances = count();
    else if (key == "agreed")
      r.agreed = count();
    else if (key == "skipped")
      r.skipped = count();
    else if (key == "first_failed_group")
      r.first_failed_group = value;
    else if (key == "diagnosis")
      r.diagnosis = value;
    else if (key == "message")
      r.message = value;
    else if (key == "seconds")
      r.seconds = strtod(value.c_str(), nullptr);
    else if (key == "failed_group")
      r.failed_groups.push_back(value);
    else {
      bool verdict = false;
      for (verdict_t v : class_verdicts)
        if (key == verdict_name(v)) {
          r.counts[static_cast<size_t>(v)] = count();
          verdict = true;
        }
      if (!verdict) {
        error = "line " + std::to_string(n) + ": unknown field " + key;
        return false;
      }
    }
  }
  if (r.student.empty()) {
    error = "no student";
    return false;
  }
  return true;
}

std::string gradebook_csv(const std::vector<student_record_t>& records) {
  std::string c = "student,status,score,max_score,instances,agreed,skipped";
  for (verdict_t v : class_verdicts) c += std::string(",") + verdict_name(v);
  c += ",first_failed_group,failed_groups,diagnosis,seconds\n";
  for (const auto& r : records) {
    c += csv_field(r.student) + "," + csv_field(r.status) + "," + number(r.score) + "," +
         number(r.max_score) + "," + std::to_string(r.instances) + "," + std::to_string(r.agreed) +
         "," + std::to_string(r.skipped);
    for (verdict_t v : class_verdicts) c += "," + std::to_string(r.counts[static_cast<size_t>(v)]);
    char secs[32];
    snprintf(secs, sizeof secs, "%.1f", r.seconds);
    std::string failed;
    for (const auto& g : r.failed_groups) failed += (failed.empty() ? "" : " ") + g;
    c += "," + csv_field(r.first_failed_group) + "," + csv_field(failed) + "," +
         csv_field(r.diagnosis) + "," + secs + "\n";
  }
  return c;
}
