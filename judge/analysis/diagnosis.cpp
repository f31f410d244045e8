#include "analysis/diagnosis.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <vector>

#include "analysis/catalogue.h"
#include "analysis/stack_trace.h"
#include "analysis/structure.h"
#include "input_error.h"
#include "instances/aimed.h"
#include "oracles/model.h"
#include "util/text.h"

namespace {

std::string without(std::string s, char c) {
  s.erase(std::remove(s.begin(), s.end(), c), s.end());
  return s;
}

// How the program's output differs in form only, where no fault of the
// catalogue says it exactly.
std::string form_of_output(const outcome_t& e, const outcome_t& a) {
  const bool same_status = e.status == a.status && e.signal == a.signal;
  if (!same_status) {
    if (a.out == e.out && a.err == e.err && !a.signal && !e.signal)
      return "only the exit status differs: " + std::to_string(a.status) +
             " where the reference exits with " + std::to_string(e.status);
    return "";
  }
  if (a.err == e.err && !e.out.empty() && without(a.out, ' ') == without(e.out, ' '))
    return "the blanks in the result line differ";
  if (a.out == e.out && !e.err.empty() && a.err == e.err + "\n")
    return "an extra newline after the error message";
  return "";
}

// Every matrix cut to at most 10 rows and 10 columns; "" when none is larger.
std::string cut_to_ten(const std::string& text) {
  std::string cut = cut_matrices(text, parse_structure(text), [](size_t& rows, size_t& cols) {
    rows = std::min<size_t>(rows, usual_side);
    cols = std::min<size_t>(cols, usual_side);
  });
  // An unchanged text gives "", which tells the caller that there is no experiment to run.
  return cut == text ? "" : cut;
}

// The numbers in the matrices of the instance, as far as its structure shows them.
size_t numbers_in(const structure_t& s) {
  size_t n = 0;
  for (const auto& d : s.defs)
    for (const auto& row : d.rows) n += row.size();
  return n;
}

// A run into the time limit that depends on the input's size: the same
// instance with its last definition dropped ends in time.
std::string slow_size(const std::string& instance, const judge_one_t& judge_one) {
  const structure_t s = parse_structure(instance);
  if (!judge_one) return "";
  // With its last definition dropped, or else every matrix cut to half.
  const bool drop = s.defs.size() >= 2;
  const std::string smaller = drop ? apply_edits(instance, {{s.defs.back().whole, ""}})
                                   : cut_matrices(instance, s, [](size_t& rows, size_t& cols) {
                                       rows = (rows + 1) / 2;
                                       cols = (cols + 1) / 2;
                                     });
  judged_t j;
  if (smaller == instance || !judge_one(smaller, j) || j.run.time_exceeded) return "";
  const size_t n = numbers_in(s), m = numbers_in(parse_structure(smaller));
  return "slow on larger inputs: runs into the time limit on this instance of " +
         std::to_string(n) + (n == 1 ? " number" : " numbers") + " and ends in time with " +
         (drop ? "its last definition dropped (" : "its matrices cut to half (") +
         std::to_string(m) + (m == 1 ? " number)" : " numbers)");
}

// A run into the time limit at the end of the input: the same instance
// with a newline at its end passes.
std::string hangs_at_end(const std::string& instance, const judge_one_t& judge_one) {
  judged_t j;
  if (!judge_one || !judge_one(instance + "\n", j) || j.verdict != verdict_t::ok) return "";
  return "hangs at the end of the input: the same instance with a newline at its end passes";
}

// A construct of the input language that a program may trip on, and the
// same instance without it.
struct construct_t {
  const char* text;
  std::string (*without)(const std::string&);
};

// The definition lines with `change` applied to each, the rest as it is.
std::string in_definitions(const std::string& t,
                           const std::function<std::string(const std::string&)>& change) {
  const structure_t s = parse_structure(t);
  std::vector<edit_t> edits;
  // All spans refer to the original `t`, so the edits are collected first and applied together.
  for (const auto& d : s.defs)
    edits.push_back({d.whole, change(t.substr(d.whole.begin, d.whole.end - d.whole.begin))});
  return edits.empty() ? t : apply_edits(t, edits);
}

// A definition without the leading zeros of its numbers.
std::string without_leading_zeros(const std::string& d) {
  std::string o;
  for (size_t i = 0; i < d.size(); ++i) {
    const bool starts = i == 0 || !isdigit(static_cast<unsigned char>(d[i - 1]));
    if (starts && d[i] == '0' && i + 1 < d.size() &&
        isdigit(static_cast<unsigned char>(d[i + 1]))) {
      while (i + 1 < d.size() && d[i] == '0' && isdigit(static_cast<unsigned char>(d[i + 1]))) ++i;
    }
    o += d[i];
  }
  return o;
}

// A definition on one line.
std::string without_line_breaks(const std::string& d) {
  std::string body = d.substr(0, d.size() - (!d.empty() && d.back() == '\n'));
  return replace_all(body, "\n", " ") + (d.size() > body.size() ? "\n" : "");
}

// A definition with blanks only where a number or ';' needs them.
std::string without_needless_blanks(const std::string& d) {
  std::string o;
  for (size_t i = 0; i < d.size(); ++i) {
    if (d[i] == ' ' || d[i] == '\t') {
      char prev = o.empty() ? '\0' : o.back();
      size_t j = i;
      while (j < d.size() && (d[j] == ' ' || d[j] == '\t')) ++j;
      char next = j < d.size() ? d[j] : '\0';
      bool between_numbers =
          (isdigit(static_cast<unsigned char>(prev))) &&
          (isdigit(static_cast<unsigned char>(next)) || next == '-' || next == '+');
      if (between_numbers) o += ' ';
      i = j - 1;
      continue;
    }
    o += d[i];
  }
  return o;
}

// A definition of an empty matrix as [0]; any other as it is.
std::string without_empty_matrix(const std::string& d) {
  size_t open = d.find('['), close = d.find(']');
  if (open == std::string::npos || close == std::string::npos || close < open) return d;
  std::string inside = d.substr(open + 1, close - open - 1);
  if (inside.find_first_not_of(" \t\n\r\v\f") != std::string::npos) return d;
  return d.substr(0, open + 1) + "0" + d.substr(close);
}

const std::vector<construct_t>& constructs() {
  static const std::vector<construct_t> all = {
      {"a + sign",
       [](const std::string& t) {
         return in_definitions(t, [](const std::string& d) { return replace_all(d, "+", ""); });
       }},
      {"leading zeros in a number",
       [](const std::string& t) { return in_definitions(t, without_leading_zeros); }},
      {"a carriage return", [](const std::string& t) { return replace_all(t, "\r", ""); }},
      {"a tab", [](const std::string& t) { return replace_all(t, "\t", " "); }},
      {"a vertical tab or form feed",
       [](const std::string& t) { return replace_all(replace_all(t, "\v", " "), "\f", " "); }},
      {"a line break inside a definition",
       [](const std::string& t) { return in_definitions(t, without_line_breaks); }},
      {"a blank inside a definition",
       [](const std::string& t) { return in_definitions(t, without_needless_blanks); }},
      {"the letter Z",
       [](const std::string& t) {
         if (t.find('Z') == std::string::npos || t.find('Y') != std::string::npos) return t;
         return replace_all(t, "Z", "Y");
       }},
      {"an empty matrix",
       [](const std::string& t) { return in_definitions(t, without_empty_matrix); }},
  };
  return all;
}

// The construct whose removal makes the program agree, tried one by one.
const construct_t* construct_tripped_on(const std::string& instance, const judge_one_t& judge_one) {
  if (!judge_one) return nullptr;
  for (const auto& c : constructs()) {
    const std::string without = c.without(instance);
    judged_t j;
    // The comparison comes first so that an instance without the construct costs no run. The
    // variant must get the verdict ok; another kind of failure does not count.
    if (without != instance && judge_one(without, j) && j.verdict == verdict_t::ok) return &c;
  }
  return nullptr;
}

// A run that ended with an uncaught exception, and what may have raised
// it: an input that the reference rejects, or a construct without which
// the same instance passes.
std::string ended_with(const std::string& exception, const std::string& instance, bool model_agrees,
                       const model_result_t& own, const judge_one_t& judge_one) {
  const std::string ended = "ended with an uncaught exception: " + exception;
  if (model_agrees && !own.accepted)
    return ended + "; the reference rejects this input: " + own.reason;
  if (const construct_t* c = construct_tripped_on(instance, judge_one))
    return ended + ", on " + c->text + ": the same instance without it passes";
  return ended;
}

}  // namespace

std::string diagnose(const std::string& instance, const judged_t& j, const judge_one_t& judge_one,
                     const fault_filter_t& allowed) {
  const outcome_t& e = j.expected;
  const outcome_t& a = j.run.outcome;
  if (j.verdict == verdict_t::memory_limit && j.run.memory_killed)
    return "the run was ended when the memory it uses reached the limit";
  if (j.verdict == verdict_t::memory_limit)
    return "a request for " + std::to_string((j.run.refused_bytes + (1 << 20) - 1) >> 20) +
           " MB of memory was refused at the limit";
  // A fault of the catalogue that gives exactly the program's run.
  const uint32_t fault = explaining_fault(instance, e, j.run, allowed);
  if (fault != no_fault) return catalogue()[fault].words;
  if (j.verdict == verdict_t::wrong_status || j.verdict == verdict_t::wrong_output ||
      j.verdict == verdict_t::wrong_error) {
    std::string form = form_of_output(e, a);
    if (!form.empty()) return form;
  }
  // The evaluator's own reading must give the reference's outcome before
  // anything it says about this instance counts.
  const model_result_t own = model_evaluate(instance, reading_t{});
  const bool model_agrees = !own.gave_up && same_outcome(model_outcome(own), e);
  // A run into the time limit: at the end of the input, or on a larger
  // input (before the cut to 10 x 10, which makes the input smaller too).
  if (j.verdict == verdict_t::time_limit) {
    std::string end = hangs_at_end(instance, judge_one);
    if (!end.empty()) return end;
    std::string slow = slow_size(instance, judge_one);
    if (!slow.empty()) return slow;
  }
  const std::string exception = uncaught_exception(a.err);
  if (!exception.empty()) return ended_with(exception, instance, model_agrees, own, judge_one);
  std::string ten = cut_to_ten(instance);
  judged_t tj;
  if (!ten.empty() && judge_one && judge_one(ten, tj) && tj.verdict == verdict_t::ok)
    return "fails only with matrices larger than 10 x 10: the same instance cut to 10 x 10 passes";
  if (j.verdict == verdict_t::crash) {
    const std::string crash = "crashes (" + signal_name(a.signal) + ")";
    if (model_agrees && !own.accepted && own.kind == reason_kind_t::sizes)
      return crash + " on a size mismatch: the reference rejects this input: " + own.reason;
    if (const construct_t* c = construct_tripped_on(instance, judge_one))
      return crash + " on " + c->text + ": the same instance without it passes";
    if (model_agrees && !own.accepted)
      return crash + " on an input that the reference rejects: " + own.reason;
  }
  if (j.verdict == verdict_t::time_limit || j.verdict == verdict_t::wrong_output ||
      j.verdict == verdict_t::wrong_status) {
    if (model_agrees && !own.accepted) return "the reference rejects this input: " + own.reason;
  }
  if (model_agrees && own.accepted && a.status == kInputErrorStatus && a.out.empty()) {
    if (const construct_t* c = construct_tripped_on(instance, judge_one))
      return std::string("rejects ") + c->text +
             ", which the reference accepts: the same instance without it passes";
    return "rejects this input, which the reference accepts";
  }
  return "";
}
