#include "reports/junit_report.h"

#include <cstdio>

#include "reports/reports_testing.h"
#include "reports/text_report.h"

using testing_seam::xml_text;

namespace {

// The length of the valid UTF-8 character at s[i], or 0.
size_t utf8_length(const std::string& s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return 0;
  return n;
}

std::string seconds(double s) {
  char b[32];
  snprintf(b, sizeof b, "%.3f", s);
  return b;
}

}  // namespace

std::string testing_seam::xml_text(const std::string& s) {
  static const char hex[] = "0123456789abcdef";
  std::string x;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '&')
      x += "&amp;";
    else if (c == '<')
      x += "&lt;";
    else if (c == '>')
      x += "&gt;";
    else if (c == '"')
      x += "&quot;";
    else if (c == '\'')
      x += "&apos;";
    else if (c == '\t' || c == '\n' || (c >= 32 && c < 127))
      x += static_cast<char>(c);
    else if (size_t n = c >= 0x80 ? utf8_length(s, i) : 0) {
      x.append(s, i, n);
      i += n - 1;
    } else {
      x += std::string("\\x") + hex[c >> 4] + hex[c & 15];
    }
  }
  return x;
}

namespace {

// Failing random instances with a test case of their own.
constexpr size_t listed_random_failures = 50;

// The test cases of the suite, counted as they come.
struct suite_t {
  std::string body;
  size_t tests = 0, failed = 0, errors = 0;

  // One test case; passed when `type` is null, an error when it is "error".
  void add(const std::string& cls, const std::string& name, double t, const char* type,
           const std::string& message, const std::string& text) {
    ++tests;
    body += "    <testcase classname=\"" + xml_text(cls) + "\" name=\"" + xml_text(name) +
            "\" time=\"" + seconds(t) + "\"";
    if (!type) {
      body += "/>\n";
      return;
    }
    const bool error = std::string(type) == "error";
    ++(error ? errors : failed);
    body += ">\n      <" + std::string(error ? "error" : "failure") + " type=\"" + type +
            "\" message=\"" + xml_text(message) + "\">" + xml_text(text) + "</" +
            (error ? "error" : "failure") + ">\n";
    body += "    </testcase>\n";
  }
};

// The judging's own cases (an error, a program failing on every input)
// and one per group, when the whole graded set was judged.
void add_judging_and_groups(const results_t& r, suite_t& s) {
  if (!r.error.empty()) s.add("judge", "judging", r.seconds, "error", r.error, r.error + "\n");
  if (r.fails_every_input)
    s.add("judge", "fails on every input", 0, "fails-every-input",
          "the first runs all failed alike, whatever the input", r.every_input_text);
  if (!r.not_graded().empty()) return;  // no group passed or failed on part of the set
  for (const auto& g : r.groups) {
    if (g.max_points <= 0 && g.instances == 0) continue;
    const std::string name = g.name + " (" + points_text(g.max_points) + " points)";
    if (g.passed)
      s.add("groups", name, 0, nullptr, "", "");
    else
      s.add("groups", name, 0, "group-failed", g.title + ": not passed",
            group_text(r, g, r.reveal));
  }
}

// One case per named instance, one for the random ones together, and one
// per failing random instance (the first listed_random_failures).
void add_instances(const results_t& r, suite_t& s) {
  auto failure_of = [&](const instance_id_t& id) -> const failure_t* {
    for (const auto& f : r.failures)
      if (f.id.origin == id.origin && f.id.name == id.name && f.id.index == id.index) return &f;
    return nullptr;
  };
  for (const auto& c : r.cases) {
    const failure_t* f = c.verdict == verdict_t::ok ? nullptr : failure_of(c.id);
    const std::string cls = c.id.origin == origin_t::corpus  ? "corpus"
                            : c.id.origin == origin_t::aimed ? "graded"
                                                             : "files";
    if (!f)
      s.add(cls, c.id.name, c.seconds, nullptr, "", "");
    else
      s.add(cls, c.id.name, c.seconds, verdict_name(c.verdict), verdict_name(c.verdict),
            failure_text(r, *f, r.reveal));
  }
  if (r.random_judged) {
    std::string message = std::to_string(r.random_failed) + " of " +
                          std::to_string(r.random_judged) + " random instances failed";
    s.add("random", "random instances (seed " + std::to_string(r.seed) + ")", r.random_seconds,
          r.random_failed ? "failed" : nullptr, message, message + "\n");
  }
  size_t listed = 0;
  for (const auto& f : r.failures) {
    if (f.id.origin != origin_t::random || listed == listed_random_failures) continue;
    ++listed;
    const char* v = verdict_name(f.judged.verdict);
    s.add("random", instance_label(f.id) + " (seed " + std::to_string(r.seed) + ")",
          f.judged.run.wall_seconds, v, v, failure_text(r, f, r.reveal));
  }
}

}  // namespace

std::string junit_report(const results_t& r) {
  suite_t s;
  add_judging_and_groups(r, s);
  add_instances(r, s);
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  x += "<testsuites>\n";
  x += "  <testsuite name=\"tamrilo8-hw12k-judge\" tests=\"" + std::to_string(s.tests) +
       "\" failures=\"" + std::to_string(s.failed) + "\" errors=\"" + std::to_string(s.errors) +
       "\" time=\"" + seconds(r.seconds) + "\">\n";
  // The setting that the runs had, the isolation among it.
  x += "    <properties>\n";
  auto property = [&](const std::string& name, const std::string& value) {
    x += "      <property name=\"" + name + "\" value=\"" + xml_text(value) + "\"/>\n";
  };
  property("seed", std::to_string(r.seed));
  property("sandbox", r.sandbox);
  if (!r.sandbox_note.empty()) property("sandbox_missing", r.sandbox_note);
  property("memory_counted_as", r.memory_resident ? "resident" : "address space");
  x += "    </properties>\n";
  return x + s.body + "  </testsuite>\n</testsuites>\n";
}
