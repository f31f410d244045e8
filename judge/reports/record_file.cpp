/*
 * Turns a student's record into lines of KEY VALUE text and reads such text back. Tables of
 * field_t pair the keys with pointers to members; record_text walks the tables to write, and
 * parse_record looks keys up in them through set_field, so one table entry serves both directions.
 * The record's own fields come first, then a bare "group" line opens each group and a bare
 * "failure" line each failure, and the reader tracks which section it is in.
 */
#include "reports/record_file.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "util/text.h"

namespace {

// A field of a record or of one of its sections, R: a text, a number
// ("%.6g") or a count.
template <class R>
struct field_t {
  // Exactly one of the three pointers is set, and that also tells the field's kind: the code tests
  // text, then number, and otherwise takes count. A key must contain no space, because the reader
  // splits a line at the first one.
  const char* key;
  std::string R::*text = nullptr;
  double R::*number = nullptr;
  uint64_t R::*count = nullptr;
};
template <class R>
constexpr field_t<R> text_of(const char* key, std::string R::*m) {
  return {key, m, nullptr, nullptr};
}
template <class R>
constexpr field_t<R> number_of(const char* key, double R::*m) {
  return {key, nullptr, m, nullptr};
}
template <class R>
constexpr field_t<R> count_of(const char* key, uint64_t R::*m) {
  return {key, nullptr, nullptr, m};
}

using record_field_t = field_t<student_record_t>;
using S = student_record_t;
using G = record_group_t;
using F = record_failure_t;

// In the order of record.txt: these, then a count per verdict, then the
// closing fields, the failed groups, the groups and the failures.
constexpr record_field_t opening_fields[] = {
    text_of("student", &S::student),
    text_of("status", &S::status),
    text_of("key", &S::key),
    number_of("score", &S::score),
    number_of("max_score", &S::max_score),
    count_of("instances", &S::instances),
    count_of("agreed", &S::agreed),
    count_of("skipped", &S::skipped),
};
// The order matters only for writing; the reader finds a field by its key, wherever it stands in
// its section.
constexpr record_field_t closing_fields[] = {
    text_of("first_failed_group", &S::first_failed_group),
    text_of("diagnosis", &S::diagnosis),
    text_of("message", &S::message),
    number_of("seconds", &S::seconds),
    text_of("setting", &S::setting),
    text_of("summary", &S::summary),
    count_of("nondeterministic", &S::nondeterministic),
};
// This key and the next may occur many times, and their values are collected. For a field of the
// tables a repeated key overwrites the earlier value.
constexpr const char* failed_group_key = "failed_group";
constexpr const char* fault_key = "fault";
constexpr const char* group_line = "group";
// "instances" and "skipped" are keys of the record itself too; the section being read decides
// which member is meant.
constexpr field_t<G> group_fields[] = {
    text_of("name", &G::name),
    text_of("title", &G::title),
    number_of("points", &G::points),
    number_of("max_points", &G::max_points),
    count_of("instances", &G::instances),
    count_of("failed", &G::failed),
    count_of("skipped", &G::skipped),
    count_of("passed", &G::passed),
    text_of("shown", &G::shown),
};
constexpr const char* failure_line = "failure";
constexpr field_t<F> failure_fields[] = {
    text_of("verdict", &F::verdict),
    text_of("label", &F::label),
    text_of("input", &F::input),
    text_of("expected_out", &F::expected_out),
    text_of("expected_err", &F::expected_err),
    text_of("expected_end", &F::expected_end),
    text_of("actual_out", &F::actual_out),
    text_of("actual_err", &F::actual_err),
    text_of("actual_end", &F::actual_end),
    text_of("failure_diagnosis", &F::diagnosis),
    text_of("replay", &F::replay),
};

// The text comes back unescaped; put in record_text does the escaping.
template <class R>
std::string field_value(const R& r, const field_t<R>& f) {
  return f.text ? r.*f.text : f.number ? short_number(r.*f.number) : std::to_string(r.*f.count);
}

// A count: digits alone; a number: finite, the whole value read.
bool count_value(const std::string& value, uint64_t& v) {
  // strtoull alone would accept a sign or leading blanks, so the digits are checked first. At most
  // 19 of them keep the value below 10^19, which fits in 64 bits (up to about 1.8 * 10^19), so no
  // overflow test is needed.
  if (value.empty() || value.size() > 19 ||
      value.find_first_not_of("0123456789") != std::string::npos)
    return false;
  v = strtoull(value.c_str(), nullptr, 10);
  return true;
}
bool number_value(const std::string& value, double& v) {
  char* end = nullptr;
  v = strtod(value.c_str(), &end);
  // end must have reached the terminator, so "1.5x" fails. isfinite refuses "inf", "nan" and
  // "1e999", which strtod turns into infinity. v has been overwritten even when the result is
  // false.
  return !value.empty() && *end == 0 && std::isfinite(v);
}

// Sets the field `key` of r from `fields`: true when the key is one of
// them; `good` false when its value is not one of its kind.
template <class R, size_t N>
bool set_field(R& r, const field_t<R> (&fields)[N], const std::string& key,
               const std::string& value, bool& good) {
  // A text value leaves `good` untouched, so the caller must set it to true beforehand.
  for (const auto& f : fields) {
    if (key != f.key) continue;
    if (f.text)
      r.*f.text = value;
    else if (f.number)
      good = number_value(value, r.*f.number);
    else
      good = count_value(value, r.*f.count);
    return true;
  }
  return false;
}

// Sets the record's own field `key`; false when it has none such.
bool set_own(student_record_t& r, const std::string& key, const std::string& value, bool& good) {
  if (set_field(r, opening_fields, key, value, good) ||
      set_field(r, closing_fields, key, value, good))
    return true;
  if (key == failed_group_key) {
    r.failed_groups.push_back(value);
    return true;
  }
  if (key == fault_key) {
    r.faults.push_back(value);
    return true;
  }
  // A verdict's name is the key and its enum value the index into counts, the same pairing that
  // record_text writes.
  for (verdict_t v : class_verdicts)
    if (key == verdict_name(v)) {
      good = count_value(value, r.counts[static_cast<size_t>(v)]);
      return true;
    }
  return false;
}

}  // namespace

std::string record_text(const student_record_t& r) {
  std::string t;
  auto put = [&](const char* key, const std::string& value) {
    // An empty value still leaves the space after the key, which the reader requires.
    t += std::string(key) + " " + escaped_line(value) + "\n";
  };
  for (const auto& f : opening_fields) put(f.key, field_value(r, f));
  for (verdict_t v : class_verdicts)
    put(verdict_name(v), std::to_string(r.counts[static_cast<size_t>(v)]));
  for (const auto& f : closing_fields) put(f.key, field_value(r, f));
  for (const auto& g : r.failed_groups) put(failed_group_key, g);
  for (const auto& f : r.faults) put(fault_key, f);
  for (const auto& g : r.groups) {
    t += std::string(group_line) + "\n";
    for (const auto& f : group_fields) put(f.key, field_value(g, f));
  }
  for (const auto& failure : r.failures) {
    t += std::string(failure_line) + "\n";
    for (const auto& f : failure_fields) put(f.key, field_value(failure, f));
  }
  return t;
}

bool parse_record(const std::string& text, student_record_t& r, std::string& error) {
  // Starting afresh gives fields absent from the text their defaults and keeps nothing of an
  // earlier record. After a false return r holds what was read before the error.
  r = student_record_t{};
  // Moves only forward, from own to group to failure; a record without groups may go straight to
  // its failures.
  enum { own, group, failure } section = own;
  std::istringstream lines(text);
  std::string line;
  for (int n = 1; std::getline(lines, line); ++n) {
    // A "group" line after a failure is not taken as a heading: it falls through and, having no
    // space, is refused as not KEY VALUE.
    if (line == group_line && section != failure) {
      section = group;
      r.groups.emplace_back();
      continue;
    }
    if (line == failure_line) {
      section = failure;
      r.failures.emplace_back();
      continue;
    }
    // Only the first space separates; later ones belong to the value.
    const size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    std::string value;
    bool good = true;
    if (space == std::string::npos || !unescaped_line(line.substr(space + 1), value)) {
      error = "line " + std::to_string(n) + " is not KEY VALUE";
      return false;
    }
    // back() has an element to return, because section becomes group or failure only together with
    // an emplace_back.
    const bool known = section == own ? set_own(r, key, value, good)
                       : section == group
                           ? set_field(r.groups.back(), group_fields, key, value, good)
                           : set_field(r.failures.back(), failure_fields, key, value, good);
    // An unknown key is an error and is not skipped, so a misspelt field or one in the wrong
    // section stops the reading.
    if (!known || !good) {
      error =
          "line " + std::to_string(n) + ": " + (known ? "not a value of " : "unknown field ") + key;
      return false;
    }
  }
  // The student is the one field that must be present and not empty.
  if (r.student.empty()) {
    error = "no student";
    return false;
  }
  return true;
}
