/*
 * Writes a student's record as the results JSON of Gradescope or of PrairieLearn. Both writers
 * walk the groups in order and give one test for each group that has points. The functions for one
 * program first turn its results into a record with record_of_program, so a single program and a
 * student of a class go through the same code.
 */
#include "reports/platform_results.h"

#include "reports/json_report.h"
#include "reports/text_report.h"

namespace {

std::string number(double v) { return points_text(v); }

}  // namespace

std::string gradescope_results(const student_record_t& r) {
  std::string s = "{\n";
  s += "  \"score\": " + number(r.score) + ",\n";
  s += "  \"max_score\": " + number(r.max_score) + ",\n";
  s += "  \"execution_time\": " + number(r.seconds) + ",\n";
  s += "  \"output\": " + json_string(r.summary) + ",\n";
  s += "  \"visibility\": \"visible\",\n";
  s += "  \"stdout_visibility\": \"hidden\",\n";
  s += "  \"tests\": [";
  int n = 0;
  for (const auto& g : r.groups) {
    // Passed over before n moves, so the tests are numbered 1, 2, 3 without gaps even when a group
    // without points stands between them.
    if (g.max_points <= 0) continue;
    s += std::string(n ? "," : "") + "\n    {\"name\": " + json_string(g.name + ": " + g.title) +
         ", \"number\": \"" + std::to_string(n + 1) + "\", \"score\": " + number(g.points) +
         ", \"max_score\": " + number(g.max_points) +
         ",\n     \"output\": " + json_string(g.shown) + ", \"status\": \"" +
         (g.passed ? "passed" : "failed") + "\", \"visibility\": \"visible\"}";
    ++n;
  }
  s += n ? "\n  ]\n" : "]\n";
  return s + "}\n";
}

std::string prairielearn_results(const student_record_t& r) {
  std::string s = "{\n";
  s += "  \"gradable\": true,\n";
  // A fraction of the maximum: 15 of 20 points gives 0.75. With no points to earn it is 0, which
  // avoids a division by zero.
  s += "  \"score\": " + number(r.max_score > 0 ? r.score / r.max_score : 0) + ",\n";
  s += "  \"message\": " + json_string(score_line(r)) + ",\n";
  s += "  \"output\": " + json_string(r.summary) + ",\n";
  s += "  \"tests\": [";
  int n = 0;
  for (const auto& g : r.groups) {
    if (g.max_points <= 0) continue;
    // n++ yields the old count, so the first test gets no comma.
    s += std::string(n++ ? "," : "") + "\n    {\"name\": " + json_string(g.name) +
         ", \"description\": " + json_string(g.title) + ", \"points\": " + number(g.points) +
         ", \"max_points\": " + number(g.max_points) +
         ",\n     \"message\": " + json_string(g.passed ? "passed" : "not passed") +
         ", \"output\": " + json_string(g.shown) + "}";
  }
  s += n ? "\n  ]\n" : "]\n";
  return s + "}\n";
}

std::string gradescope_of_program(const results_t& r) {
  return gradescope_results(record_of_program(r));
}

std::string prairielearn_of_program(const results_t& r) {
  return prairielearn_results(record_of_program(r));
}
