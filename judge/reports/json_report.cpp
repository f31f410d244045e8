/*
 * Writes one judging's results as a single JSON object, built by appending to a string from top to
 * bottom. json_report lays out the top level and calls failure_json for the failures, which in
 * turn calls outcome_json for the expected and actual sides and again for the shrunk ones. Free
 * text goes through json_string, so the quoting rules sit in one place. Separators and brackets
 * are placed by hand, so a new field must bring its own comma.
 */
#include "reports/json_report.h"

#include <cstdio>

#include "reports/reports_testing.h"
#include "reports/text_report.h"
#include "util/text.h"

std::string json_string(const std::string& bytes) {
  static const char hex[] = "0123456789abcdef";
  std::string s = "\"";
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Unsigned, because as a signed char the bytes from 0x80 up would be negative and fall into
    // the c < 32 case.
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '"') {
      s += "\\\"";
    } else if (c == '\\') {
      s += "\\\\";
    } else if (c == '\n') {
      s += "\\n";
    } else if (c == '\r') {
      s += "\\r";
    } else if (c == '\t') {
      s += "\\t";
    } else if (c < 32) {
      s += std::string("\\u00") + hex[c >> 4] + hex[c & 15];
    } else if (c < 0x80) {
      s += static_cast<char>(c);
    } else if (const size_t n = utf8_length(bytes, i)) {
      s.append(bytes, i, n);
      // The loop's own ++i takes the last byte: a three-byte character at i = 4 moves i to 6, and
      // the next round starts at 7.
      i += n - 1;
    } else {
      s += "\xef\xbf\xbd";  // U+FFFD for a byte of no character
    }
  }
  return s + "\"";
}

namespace {

// Three decimals, rounded: 1.23456 becomes 1.235.
std::string number(double v) {
  char b[32];
  snprintf(b, sizeof b, "%.3f", v);
  return b;
}

// The seed's number, or null where the reports do not show it.
std::string seed_json(const results_t& r) {
  return r.seed_shown == seed_shown_t::number ? std::to_string(r.seed) : "null";
}

// A nonzero signal decides which of status and signal is filled; the other is null.
std::string outcome_json(const outcome_t& o) {
  return "{\"stdout\": " + json_string(o.out) + ", \"stderr\": " + json_string(o.err) +
         ", \"status\": " + (o.signal ? "null" : std::to_string(o.status)) +
         ", \"signal\": " + (o.signal ? json_string(signal_name(o.signal)) : "null") +
         (o.cut ? ", \"truncated\": true" : "") + "}";
}

// A random instance is known by its index and any other by its name, so exactly one of "case" and
// "index" is null.
std::string failure_json(const results_t& r, const failure_t& failure) {
  const bool random = failure.id.origin == origin_t::random;
  std::string s = "    {\"verdict\": " + json_string(verdict_name(failure.judged.verdict));
  s += ", \"case\": " + (random ? "null" : json_string(failure.id.name));
  s += ", \"origin\": " + json_string(origin_name(failure.id.origin));
  s += ", \"seed\": " + seed_json(r);
  s += ", \"index\": " + (random ? std::to_string(failure.id.index) : "null");
  s += ",\n     \"input\": " + json_string(failure.input);
  s += ",\n     \"expected\": " + outcome_json(failure.judged.expected);
  s += ",\n     \"actual\": " + outcome_json(failure.judged.run.outcome);
  // The three shrunk fields hang on the same flag and are null together; shrink and shrunk_judged
  // are read only when it is set.
  s += ",\n     \"shrunk_input\": " + (failure.shrunk ? json_string(failure.shrink.text) : "null");
  s += ",\n     \"shrunk_expected\": " +
       (failure.shrunk ? outcome_json(failure.shrunk_judged.expected) : "null");
  s += ",\n     \"shrunk_actual\": " +
       (failure.shrunk ? outcome_json(failure.shrunk_judged.run.outcome) : "null");
  s += ",\n     \"diagnosis\": " +
       (failure.diagnosis.empty() ? "null" : json_string(failure.diagnosis));
  s += ",\n     \"replay\": " + json_string(replay_command(r, failure)) + "}";
  return s;
}

}  // namespace

std::string json_report(const results_t& r) {
  std::string s = "{\n";
  s += "  \"program\": " + json_string(r.program) + ",\n";
  s += "  \"arguments\": [";
  for (size_t i = 0; i < r.args.size(); ++i) s += (i ? ", " : "") + json_string(r.args[i]);
  s += "],\n";
  s += "  \"seed\": " + seed_json(r) + ",\n";
  s += "  \"count\": " + std::to_string(r.count) + ",\n";
  s += "  \"jobs\": " + std::to_string(r.jobs) + ",\n";
  s += "  \"sandbox\": " + json_string(r.sandbox) + ",\n";
  s += "  \"sandbox_missing\": " + json_string(r.sandbox_note) + ",\n";
  // The shifts by 20 turn bytes into whole MiB, rounding down: 268435456 gives 256, and 1572864
  // gives 1.
  s += "  \"limits\": {\"time_seconds\": " + number(r.limits.time_seconds) +
       ", \"memory_mb\": " + std::to_string(r.limits.memory_bytes >> 20) +
       ", \"memory_counted_as\": " + json_string(r.memory_resident ? "resident" : "address space") +
       ", \"output_mb\": " + std::to_string(r.limits.output_bytes >> 20) + ", \"processes\": " +
       (r.processes_limited ? std::to_string(r.limits.processes) : std::string("null")) +
       ", \"disk_mb\": " + std::to_string(r.limits.place_bytes >> 20) + "},\n";
  s += "  \"instances\": " + std::to_string(r.instances) + ",\n";
  s += "  \"runs\": " + std::to_string(r.runs) + ",\n";
  s += "  \"agreed\": " + std::to_string(r.agreed()) + ",\n";
  s += "  \"seconds\": " + number(r.seconds) + ",\n";
  s += std::string("  \"stopped_early\": ") + (r.stopped_early ? "true" : "false") + ",\n";
  s += "  \"verdicts\": {";
  // The comma test compares addresses, so it relies on verdicts() giving the same sequence at each
  // call.
  for (const auto& v : verdicts())
    s += (&v == &verdicts()[0] ? "" : ", ") + json_string(v.name) + ": " +
         std::to_string(r.counts[static_cast<size_t>(v.verdict)]);
  s += "},\n";
  s += "  \"skipped\": " + std::to_string(r.skipped) + ",\n";
  s +=
      "  \"skip_reason\": " + (r.skip_reason.empty() ? "null" : json_string(r.skip_reason)) + ",\n";
  s += "  \"fails_every_input\": " +
       (r.fails_every_input ? json_string(r.every_input_text) : "null") + ",\n";
  s += "  \"error\": " + (r.error.empty() ? "null" : json_string(r.error)) + ",\n";
  // Written without quotes, so points_text must yield text that is a JSON number.
  s += "  \"score\": " + points_text(r.score()) + ",\n";
  s += "  \"max_score\": " + points_text(r.max_score()) + ",\n";
  s += "  \"groups\": [";
  for (size_t i = 0; i < r.groups.size(); ++i) {
    const group_result_t& g = r.groups[i];
    s += std::string(i ? "," : "") + "\n    {\"name\": " + json_string(g.name) +
         ", \"points\": " + points_text(g.points) +
         ", \"max_points\": " + points_text(g.max_points) +
         ", \"instances\": " + std::to_string(g.instances) +
         ", \"failed\": " + std::to_string(g.failed) +
         ", \"skipped\": " + std::to_string(g.skipped) +
         ", \"passed\": " + (g.passed ? "true" : "false") +
         ", \"first\": " + (g.first_label.empty() ? "null" : json_string(g.first_label)) + "}";
  }
  // An empty list closes on the line it was opened on. The failures below do the same, but without
  // a comma, as they are the object's last member.
  s += r.groups.empty() ? "],\n" : "\n  ],\n";
  s += "  \"failures\": [";
  for (size_t i = 0; i < r.failures.size(); ++i)
    s += (i ? ",\n" : "\n") + failure_json(r, r.failures[i]);
  s += r.failures.empty() ? "]\n" : "\n  ]\n";
  return s + "}\n";
}
