#include "analysis/diagnosis.h"

#include <algorithm>
#include <vector>

#include "analysis/structure.h"
#include "input_error.h"
#include "oracles/model.h"

namespace {

struct named_reading {
  reading_t reading;
  const char* text;
};

std::vector<named_reading> wrong_readings() {
  std::vector<named_reading> v;
  auto add = [&](const char* text, auto change) {
    reading_t r;
    change(r);
    v.push_back({r, text});
  };
  add("evaluates without operator precedence (strictly left to right)",
      [](reading_t& r) { r.precedence = false; });
  add("computes in 64 bits: sums and products do not wrap at 32 bits",
      [](reading_t& r) { r.arith = arithmetic::wide64; });
  add("reads and computes numbers in 64 bits: nothing wraps at 32 bits",
      [](reading_t& r) { r.arith = arithmetic::wide_input; });
  add("uses the last definition of a repeated letter; the reference uses the first",
      [](reading_t& r) { r.first_definition = false; });
  add("rejects blanks or tabs in the expression, which the reference accepts",
      [](reading_t& r) { r.blanks_in_expression = false; });
  add("reads the expression as one line: a newline ends it",
      [](reading_t& r) { r.expression_over_lines = false; });
  add("only an empty line ends the definitions; for the reference a line of blanks does too",
      [](reading_t& r) { r.blank_line_ends_definitions = false; });
  add("rejects a definition over several lines, which the reference accepts",
      [](reading_t& r) { r.numbers_over_lines = false; });
  return v;
}

std::string without(std::string s, char c) {
  s.erase(std::remove(s.begin(), s.end(), c), s.end());
  return s;
}

// How the program's output differs in form only.
std::string form_of_output(const outcome_t& e, const outcome_t& a) {
  const bool same_status = e.status == a.status && e.signal == a.signal;
  if (e.status == INPUT_ERROR_STATUS && a.out == e.err && a.err.empty())
    return "writes the error message on standard output instead of standard error";
  if (!same_status) {
    if (a.out == e.out && a.err == e.err && !a.signal && !e.signal)
      return "only the exit status differs: " + std::to_string(a.status) + " where the reference exits with " +
             std::to_string(e.status);
    return "";
  }
  if (a.err == e.err && !e.out.empty()) {
    const std::string body = e.out.substr(0, e.out.size() - 1);
    if (a.out == body) return "the result line lacks its final newline";
    if (a.out == e.out + "\n") return "an extra newline after the result line";
    if (a.out == body + "\r\n") return "a carriage return before the newline of the result line";
    if (a.out == body + " \n") return "a blank at the end of the result line";
    if (without(a.out, ' ') == without(e.out, ' ')) return "the blanks in the result line differ";
  }
  if (a.out == e.out && !e.err.empty()) {
    if (a.err == e.err.substr(0, e.err.size() - 1)) return "the error message lacks its final newline";
    if (a.err == e.err + "\n") return "an extra newline after the error message";
  }
  return "";
}

// Every matrix cut to at most 10 rows and 10 columns; "" when none is larger.
std::string cut_to_ten(const std::string& text) {
  std::string cut = cut_matrices(text, parse_structure(text), [](size_t& rows, size_t& cols) {
    rows = std::min<size_t>(rows, 10);
    cols = std::min<size_t>(cols, 10);
  });
  return cut == text ? "" : cut;
}

}  // namespace

std::string diagnose(const std::string& instance, const judged_t& j, const judge_one_t& judge_one) {
  const outcome_t& e = j.expected;
  const outcome_t& a = j.run.outcome;
  if (j.verdict == verdict_t::memory_limit && j.run.memory_killed)
    return "the run was ended when the memory it uses reached the limit";
  if (j.verdict == verdict_t::memory_limit)
    return "a request for " + std::to_string((j.run.refused_bytes + (1 << 20) - 1) >> 20) +
           " MB of memory was refused at the limit";
  if (j.verdict == verdict_t::wrong_status || j.verdict == verdict_t::wrong_output ||
      j.verdict == verdict_t::wrong_error) {
    std::string form = form_of_output(e, a);
    if (!form.empty()) return form;
  }
  // The evaluator's own reading must give the reference's outcome before
  // anything it says about this instance counts.
  const model_result_t own = model_evaluate(instance, reading_t{});
  const bool model_agrees = !own.gave_up && same_outcome(model_outcome(own), e);
  if (model_agrees && a.signal == 0 && !j.run.time_exceeded && !j.run.output_exceeded) {
    for (const auto& w : wrong_readings()) {
      model_result_t m = model_evaluate(instance, w.reading);
      if (!m.gave_up && same_outcome(model_outcome(m), a)) return w.text;
    }
  }
  std::string ten = cut_to_ten(instance);
  judged_t tj;
  if (!ten.empty() && judge_one && judge_one(ten, tj) && tj.verdict == verdict_t::ok)
    return "fails only with matrices larger than 10 x 10: the same instance cut to 10 x 10 passes";
  if (j.verdict == verdict_t::crash || j.verdict == verdict_t::time_limit ||
      j.verdict == verdict_t::wrong_output || j.verdict == verdict_t::wrong_status) {
    if (model_agrees && !own.accepted) return "the reference rejects this input: " + own.reason;
  }
  if (model_agrees && own.accepted && a.status == INPUT_ERROR_STATUS && a.out.empty())
    return "rejects this input, which the reference accepts";
  return "";
}
