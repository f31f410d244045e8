/*
 * Builds a JUnit XML report as text, either from a whole judging (junit_report) or from one
 * student's record (junit_of_groups). Both fill a suite_t, whose add appends a test case's XML and
 * counts it, and then hand it to document. The counts stand in the suite's opening tag, ahead of
 * the cases, so document must be called after the last add. Free text passes through xml_text on
 * its way in.
 */
#include "reports/junit_report.h"

#include <cstdio>

#include "reports/reports_testing.h"
#include "reports/text_report.h"
#include "util/text.h"

using testing_seam::xml_text;

namespace {

std::string seconds(double s) {
  char b[32];
  snprintf(b, sizeof b, "%.3f", s);
  return b;
}

}  // namespace

// Makes text fit for element content and for attribute values alike, hence the escaped quotes. XML
// 1.0 cannot hold most control characters, not even as character references, so such a byte is
// spelled out as visible text, as are a carriage return, DEL and a byte of no valid UTF-8
// character: 0x1b becomes the four characters \x1b.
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
      // Steps to the character's last byte; the loop's ++i then moves past it.
      i += n - 1;
    } else {
      x += std::string("\\x") + hex[c >> 4] + hex[c & 15];
    }
  }
  return x;
}

namespace {

// " (seed 7)", " (seed from FILE)", or "" where the seed is hidden.
std::string seed_note(const results_t& r) {
  // Without words the name stays bare, with no empty brackets after it.
  const std::string words = seed_words(r);
  return words.empty() ? "" : " (" + words + ")";
}

// Failing random instances with a test case of their own.
constexpr size_t listed_random_failures = 50;

// The test cases of the suite, counted as they come.
struct suite_t {
  std::string body;
  // tests includes the failed and the erroneous cases, and a case counts as one or the other but
  // not both, so the passed ones are tests - failed - errors.
  size_t tests = 0, failed = 0, errors = 0;

  // One test case; passed when `type` is null, an error when it is "error".
  void add(const std::string& cls, const std::string& name, double t, const char* type,
           const std::string& message, const std::string& text) {
    ++tests;
    body += "    <testcase classname=\"" + xml_text(cls) + "\" name=\"" + xml_text(name) +
            "\" time=\"" + seconds(t) + "\"";
    // A passed case is one closed element. Its message and text are dropped here, so callers may
    // hand them over without checking first.
    if (!type) {
      body += "/>\n";
      return;
    }
    // Made a string so that the words are compared and not the pointers.
    const bool error = std::string(type) == "error";
    ++(error ? errors : failed);
    // The type goes in unescaped, unlike the message and the text, so callers must pass a word
    // without XML's special characters.
    body += ">\n      <" + std::string(error ? "error" : "failure") + " type=\"" + type +
            "\" message=\"" + xml_text(message) + "\">" + xml_text(text) + "</" +
            (error ? "error" : "failure") + ">\n";
    body += "    </testcase>\n";
  }

  // One group's case, its points in the name; none for a group with
  // neither points nor instances.
  void add_group(const std::string& name, const std::string& title, double points,
                 uint64_t instances, bool passed, const std::string& text) {
    // A group worth 0 points is still listed if it has instances, and a group with points is
    // listed even if it has none.
    if (points <= 0 && instances == 0) return;
    const std::string label = name + " (" + points_text(points) + " points)";
    if (passed)
      add("groups", label, 0, nullptr, "", "");
    else
      add("groups", label, 0, "group-failed", title + ": not passed", text);
  }
};

// The judging's own cases (an error, a program failing on every input)
// and one per group.
void add_judging_and_groups(const results_t& r, suite_t& s) {
  // An error does not end the report: the groups and cases that the results hold still follow it.
  if (!r.error.empty()) s.add("judge", "judging", r.seconds, "error", r.error, r.error + "\n");
  if (r.fails_every_input)
    s.add("judge", "fails on every input", 0, "fails-every-input",
          "the first runs all failed alike, whatever the input", r.every_input_text);
  for (const auto& g : r.groups)
    s.add_group(g.name, g.title, g.max_points, g.instances, g.passed,
                g.passed ? "" : group_text(r, g, r.reveal));
}

// One case per named instance, one for the random ones together, and one
// per failing random instance (the first listed_random_failures).
void add_instances(const results_t& r, suite_t& s) {
  // A linear search that needs origin, name and index all to match. The pointer leads into
  // r.failures, so it is good for as long as r is left unchanged.
  auto failure_of = [&](const instance_id_t& id) -> const failure_t* {
    for (const auto& f : r.failures)
      if (f.id.origin == id.origin && f.id.name == id.name && f.id.index == id.index) return &f;
    return nullptr;
  };
  for (const auto& c : r.cases) {
    // Cases with verdict ok skip the search, so a judging with few failures does little work here.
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
  // No summary case when no random instance was judged. With 3 failures among 200 the message
  // reads "3 of 200 random instances failed"; a null type makes the case pass when none failed.
  if (r.random_judged) {
    std::string message = std::to_string(r.random_failed) + " of " +
                          std::to_string(r.random_judged) + " random instances failed";
    s.add("random", "random instances" + seed_note(r), r.random_seconds,
          r.random_failed ? "failed" : nullptr, message, message + "\n");
  }
  size_t listed = 0;
  for (const auto& f : r.failures) {
    // Named failures are passed over, since the loop above has reported them, and do not use up
    // the limit. From the 51st random failure on there is no case of its own.
    if (f.id.origin != origin_t::random || listed == listed_random_failures) continue;
    ++listed;
    const char* v = verdict_name(f.judged.verdict);
    s.add("random", instance_label(f.id) + seed_note(r), f.judged.run.wall_seconds, v, v,
          failure_text(r, f, r.reveal));
  }
}

}  // namespace

namespace {

// The document around the suite's cases, with the properties given.
std::string document(const suite_t& s, double time, const std::string& properties) {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  x += "<testsuites>\n";
  x += "  <testsuite name=\"tamrilo8-hw12k-judge\" tests=\"" + std::to_string(s.tests) +
       "\" failures=\"" + std::to_string(s.failed) + "\" errors=\"" + std::to_string(s.errors) +
       "\" time=\"" + seconds(time) + "\">\n";
  // The element is left out altogether when there are no properties, as in a student's report.
  if (!properties.empty()) x += "    <properties>\n" + properties + "    </properties>\n";
  return x + s.body + "  </testsuite>\n</testsuites>\n";
}

}  // namespace

std::string junit_report(const results_t& r) {
  suite_t s;
  add_judging_and_groups(r, s);
  add_instances(r, s);
  // The setting that the runs had, the isolation among it.
  std::string x;
  // The name is a literal at each call below and goes in as it is; only the value is escaped.
  auto property = [&](const std::string& name, const std::string& value) {
    x += "      <property name=\"" + name + "\" value=\"" + xml_text(value) + "\"/>\n";
  };
  // When the seed is not shown as a number the property is absent, not blank.
  if (r.seed_shown == seed_shown_t::number) property("seed", std::to_string(r.seed));
  property("sandbox", r.sandbox);
  if (!r.sandbox_note.empty()) property("sandbox_missing", r.sandbox_note);
  property("memory_counted_as", r.memory_resident ? "resident" : "address space");
  return document(s, r.seconds, x);
}

std::string junit_of_groups(const student_record_t& r) {
  suite_t s;
  // Any other status becomes an error case with the status as its message; groups in the record
  // are still listed after it.
  const bool judged = r.status == status_graded || r.status == status_incomplete;
  if (!judged) s.add("judge", "judging", 0, "error", r.status, r.status + ": " + r.message + "\n");
  for (const auto& g : r.groups)
    s.add_group(g.name, g.title, g.max_points, g.instances, g.passed == 1, g.shown);
  return document(s, r.seconds, "");
}
