#include "analysis/groups.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "analysis/structure.h"
#include "oracles/model.h"

std::vector<group_t> default_groups() {
  return {
      {"basic", "plain sums, differences and products", 10},
      {"precedence", "precedence of * over + and -", 10},
      {"wrapping", "32-bit wrapping", 10},
      {"errors", "error stream and status for a wrong expression", 10},
      {"blanks", "blanks, tabs and other white space", 10},
      {"multiline", "multi-line definitions and expressions", 5},
      {"redefinition", "a letter defined more than once", 5},
      {"empty", "empty matrices", 10},
      {"sizes", "matrix sizes and size mismatches", 10},
      {"malformed", "malformed definitions", 10},
      {"large", "large sizes (more than 10 rows or columns, long expressions)", 5},
      {time_group, "every run within the time limit", 5},
  };
}

size_t group_index(const std::vector<group_t>& groups, const std::string& name) {
  size_t i = 0;
  while (i < groups.size() && groups[i].name != name) ++i;
  return i;
}

// groups = { line }   line = NAME blanks POINTS | '#' text | blanks
bool load_group_points(const std::string& path, std::vector<group_t>& groups, std::string& error) {
  std::ifstream f(path);
  if (!f) {
    error = path + ": " + strerror(errno);
    return false;
  }
  std::string line;
  for (int n = 1; std::getline(f, line); ++n) {
    std::istringstream words(line);
    std::string name, points, extra;
    if (!(words >> name) || name[0] == '#') continue;
    const std::string where = path + ":" + std::to_string(n) + ": ";
    size_t g = group_index(groups, name);
    if (g == groups.size()) {
      std::string known;
      for (const auto& x : groups) known += (known.empty() ? "" : ", ") + x.name;
      error = where + "no group '" + name + "' (the groups: " + known + ")";
      return false;
    }
    char* end = nullptr;
    double p = (words >> points) ? strtod(points.c_str(), &end) : -1;
    if (points.empty() || *end || !(p >= 0) || p > 1e6 || (words >> extra)) {
      error = where + "needs a group and its points (a number from 0), not '" + line + "'";
      return false;
    }
    groups[g].points = p;
  }
  return true;
}

std::string corpus_case_group(const std::string& name) {
  // The first rule with a word that the name holds decides.
  static const std::vector<std::pair<const char*, std::vector<const char*>>> rules = {
      {"redefinition", {"redefinition"}},
      {"wrapping", {"wrap", "int32", "int64", "beyond-32", "beyond-64", "most-negative"}},
      {"precedence", {"precedence", "left-to-right", "mixed-chain", "product-minus-example"}},
      {"empty",
       {"empty-brackets", "empty-plus", "empty-minus", "empty-times", "nonempty-",
        "white-space-in-brackets", "brackets-with-"}},
      {"large", {"eleven", "thirty-one", "1000", "long-product-chain", "all-26"}},
      {"sizes",
       {"size", "rectangular", "row-times-column", "row-longer", "row-shorter", "last-row"}},
      {"blanks", {"blank", "tab", "carriage-return", "form-feed", "white-space"}},
      {"multiline", {"newline", "over-lines", "empty-lines", "second-empty-line", "at-line-start"}},
      {"errors",
       {"-in-expression", "undefined", "empty-input", "operator-at-end", "before-first-term",
        "two-stars", "second-expression-line", "right-after-empty-line"}},
      {"malformed",
       {"rejected", "missing", "input-ends", "byte-above", "nul-byte", "double-", "lone-", "two-",
        "sign-followed", "text-after", "in-definition", "empty-row"}},
  };
  for (const auto& r : rules)
    for (const char* w : r.second)
      if (name.find(w) != std::string::npos) return r.first;
  return "basic";
}

namespace {

bool differs(const std::string& text, const model_result_t& own, void (*change)(reading_t&)) {
  reading_t r;
  change(r);
  model_result_t m = model_evaluate(text, r);
  return !m.gave_up && (m.accepted != own.accepted || m.line != own.line);
}

// The number of the line that the reason "line N: ..." names, or 0.
size_t reason_line(const std::string& reason) {
  return reason.rfind("line ", 0) == 0 ? strtoul(reason.c_str() + 5, nullptr, 10) : 0;
}

}  // namespace

std::string instance_group(const std::string& text) {
  const model_result_t own = model_evaluate(text, reading_t{});
  const structure_t s = parse_structure(text);
  if (own.gave_up) return "large";
  if (!own.accepted) {
    const std::string& why = own.reason;
    for (const char* w : {"a product of", "a sum of", "a difference of", "a row of"})
      if (why.find(w) != std::string::npos) return "sizes";
    // Where the definitions end: a rejection from there on is the expression's.
    size_t line = 1;
    for (size_t i = 0; i < s.expr_begin && i < text.size(); ++i) line += text[i] == '\n';
    return s.expr_begin != std::string::npos && reason_line(why) >= line ? "errors" : "malformed";
  }
  std::set<char> names;
  bool repeated = false, empty = false, large = false;
  for (const auto& d : s.defs) {
    if (d.name_at != std::string::npos)
      repeated = !names.insert(text[d.name_at]).second || repeated;
    if (d.rectangular && d.rows.empty()) empty = true;
    if (d.rectangular && (d.rows.size() > 10 || (!d.rows.empty() && d.rows[0].size() > 10)))
      large = true;
  }
  if (repeated && differs(text, own, [](reading_t& r) { r.first_definition = false; }))
    return "redefinition";
  if (empty) return "empty";
  if (large) return "large";
  if (differs(text, own, [](reading_t& r) { r.arith = arithmetic::wide64; }) ||
      differs(text, own, [](reading_t& r) { r.arith = arithmetic::wide_input; }))
    return "wrapping";
  if (differs(text, own, [](reading_t& r) { r.precedence = false; })) return "precedence";
  if (differs(text, own, [](reading_t& r) { r.numbers_over_lines = false; }) ||
      differs(text, own, [](reading_t& r) { r.expression_over_lines = false; }))
    return "multiline";
  if (differs(text, own, [](reading_t& r) { r.blanks_in_expression = false; }) ||
      differs(text, own, [](reading_t& r) { r.blank_line_ends_definitions = false; }))
    return "blanks";
  return "basic";
}

std::vector<group_result_t> score_groups(const std::vector<group_t>& groups,
                                         const std::vector<size_t>& group_of,
                                         const std::vector<instance_state>& state,
                                         uint64_t timed_out) {
  std::vector<group_result_t> r;
  for (const auto& g : groups) {
    group_result_t x;
    x.name = g.name;
    x.title = g.title;
    x.max_points = g.points;
    r.push_back(x);
  }
  uint64_t skipped = 0;
  for (size_t i = 0; i < group_of.size() && i < state.size(); ++i) {
    group_result_t& x = r[group_of[i]];
    ++x.instances;
    if (state[i] == instance_state::agreed) continue;
    ++(state[i] == instance_state::failed ? x.failed : x.skipped);
    skipped += state[i] == instance_state::skipped;
    if (x.first_failure == SIZE_MAX) x.first_failure = i;
  }
  for (auto& x : r) {
    if (x.name == time_group) {
      x.failed = timed_out;
      x.skipped = skipped;
    }
    // A group without instances (the corpus left out, say) counts for nothing.
    if (x.instances == 0 && x.name != time_group) x.max_points = 0;
    x.passed = x.failed == 0 && x.skipped == 0;
    x.points = x.passed ? x.max_points : 0;
  }
  return r;
}
