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
    if (c == '&') x += "&amp;";
    else if (c == '<') x += "&lt;";
    else if (c == '>') x += "&gt;";
    else if (c == '"') x += "&quot;";
    else if (c == '\'') x += "&apos;";
    else if (c == '\t' || c == '\n' || (c >= 32 && c < 127)) x += static_cast<char>(c);
    else if (size_t n = c >= 0x80 ? utf8_length(s, i) : 0) {
      x.append(s, i, n);
      i += n - 1;
    } else {
      x += std::string("\\x") + hex[c >> 4] + hex[c & 15];
    }
  }
  return x;
}

std::string junit_report(const results_t& r) {
  size_t tests = r.cases.size() + (r.random_judged ? 1 : 0);
  size_t failed = 0;
  for (const auto& c : r.cases) failed += c.verdict != verdict_t::ok;
  failed += r.random_failed ? 1 : 0;
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  x += "<testsuites>\n";
  x += "  <testsuite name=\"tamrilo8-hw12k-judge\" tests=\"" + std::to_string(tests) +
       "\" failures=\"" + std::to_string(failed) + "\" errors=\"0\" time=\"" + seconds(r.seconds) + "\">\n";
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
  auto failure_of = [&](const instance_id_t& id) -> const failure_t* {
    for (const auto& f : r.failures)
      if (f.id.origin == id.origin && f.id.name == id.name && f.id.index == id.index) return &f;
    return nullptr;
  };
  auto testcase = [&](const std::string& cls, const std::string& name, double t,
                      const failure_t* f, const std::string& message) {
    x += "    <testcase classname=\"" + xml_text(cls) + "\" name=\"" + xml_text(name) +
         "\" time=\"" + seconds(t) + "\"";
    if (!f) {
      x += "/>\n";
      return;
    }
    const char* v = verdict_name(f->judged.verdict);
    x += ">\n      <failure type=\"" + std::string(v) + "\" message=\"" + xml_text(message) + "\">" +
         xml_text(f->reported ? failure_text(r, *f) : std::string(v) + "\n") + "</failure>\n";
    x += "    </testcase>\n";
  };
  for (const auto& c : r.cases) {
    const failure_t* f = c.verdict == verdict_t::ok ? nullptr : failure_of(c.id);
    testcase(c.id.origin == origin_t::corpus ? "corpus" : "files", c.id.name, c.seconds, f,
             f ? verdict_name(c.verdict) : "");
  }
  if (r.random_judged) {
    const failure_t* first = nullptr;
    for (const auto& f : r.failures)
      if (f.id.origin == origin_t::random && (!first || (f.reported && !first->reported))) first = &f;
    std::string message = std::to_string(r.random_failed) + " of " + std::to_string(r.random_judged) +
                          " random instances failed";
    testcase("random", "random instances (seed " + std::to_string(r.seed) + ")", r.random_seconds,
             r.random_failed ? first : nullptr, message);
  }
  x += "  </testsuite>\n</testsuites>\n";
  return x;
}
