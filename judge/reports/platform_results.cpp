#include "reports/platform_results.h"

#include "reports/json_report.h"
#include "reports/text_report.h"

namespace {

std::string number(double v) { return points_text(v); }

}  // namespace

std::string student_summary(const results_t& r) {
  std::string s;
  if (!r.error.empty()) s += "could not be judged: " + r.error + "\n";
  s += std::to_string(r.instances) + (r.instances == 1 ? " instance" : " instances") + " judged, " +
       std::to_string(r.agreed()) + " agreed with the reference\n";
  if (!r.skip_reason.empty()) s += r.skip_reason + "\n";
  if (r.fails_every_input)
    s += "fails on every input; its standard error begins:\n" + visible(r.every_input_text);
  s += flakes_text(r, r.reveal);
  s += score_text(r) + "\n";
  return s;
}

std::string gradescope_results(const results_t& r) {
  std::string s = "{\n";
  s += "  \"score\": " + number(r.score()) + ",\n";
  s += "  \"max_score\": " + number(r.max_score()) + ",\n";
  s += "  \"execution_time\": " + number(r.seconds) + ",\n";
  s += "  \"output\": " + json_string(student_summary(r)) + ",\n";
  s += "  \"visibility\": \"visible\",\n";
  s += "  \"stdout_visibility\": \"hidden\",\n";
  s += "  \"tests\": [";
  int n = 0;
  for (const auto& g : r.groups) {
    if (g.max_points <= 0) continue;
    s += std::string(n ? "," : "") + "\n    {\"name\": " + json_string(g.name + ": " + g.title) +
         ", \"number\": \"" + std::to_string(n + 1) + "\", \"score\": " + number(g.points) +
         ", \"max_score\": " + number(g.max_points) +
         ",\n     \"output\": " + json_string(group_text(r, g, r.reveal)) + ", \"status\": \"" +
         (g.passed ? "passed" : "failed") + "\", \"visibility\": \"visible\"}";
    ++n;
  }
  s += n ? "\n  ]\n" : "]\n";
  return s + "}\n";
}

std::string prairielearn_results(const results_t& r) {
  const double max = r.max_score();
  std::string s = "{\n";
  s += "  \"gradable\": true,\n";
  s += "  \"score\": " + number(max > 0 ? r.score() / max : 0) + ",\n";
  s += "  \"message\": " + json_string(score_text(r)) + ",\n";
  s += "  \"output\": " + json_string(student_summary(r)) + ",\n";
  s += "  \"tests\": [";
  int n = 0;
  for (const auto& g : r.groups) {
    if (g.max_points <= 0) continue;
    s += std::string(n++ ? "," : "") + "\n    {\"name\": " + json_string(g.name) +
         ", \"description\": " + json_string(g.title) + ", \"points\": " + number(g.points) +
         ", \"max_points\": " + number(g.max_points) +
         ",\n     \"message\": " + json_string(g.passed ? "passed" : "not passed") +
         ", \"output\": " + json_string(group_text(r, g, r.reveal)) + "}";
  }
  s += n ? "\n  ]\n" : "]\n";
  return s + "}\n";
}
