/*
 * Tells wrong values from wrong layout in a program's result. An ok verdict settles both layers at
 * once; otherwise the form stays false and only the content can still be right, decided for
 * accepted inputs by reading both outputs with the same loose reader and comparing the normalised
 * rows.
 */
#include "analysis/layers.h"

#include <cctype>

namespace {

// The cast matters: isspace is undefined for negative char values.
bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

// matrix = blanks '[' [ row { ';' row } ] ']' blanks
// row    = { blanks-or-commas number } blanks
std::optional<std::vector<std::vector<std::string>>> read_matrix(const std::string& text) {
  size_t i = 0;
  auto skip = [&](bool commas) {
    while (i < text.size() && (is_blank(text[i]) || (commas && text[i] == ','))) ++i;
  };
  skip(false);
  if (i == text.size() || text[i++] != '[') return std::nullopt;
  std::vector<std::vector<std::string>> rows(1);
  for (;;) {
    skip(true);
    if (i == text.size()) return std::nullopt;
    const char c = text[i];
    if (c == ']') {
      ++i;
      break;
    }
    if (c == ';') {
      ++i;
      rows.emplace_back();
      continue;
    }
    std::string sign;
    if (c == '-' || c == '+') {
      if (c == '-') sign = "-";
      ++i;
    }
    // No separator is required, so "1-2" reads as 1 and -2.
    const size_t digits = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == digits) return std::nullopt;
    std::string value = text.substr(digits, i - digits);
    // Keeps at least one digit: "007" becomes "7"; for "000" npos is capped at 2, leaving "0".
    value.erase(0, std::min(value.find_first_not_of('0'), value.size() - 1));
    // Drops the sign of zero, so "-0" equals "0".
    rows.back().push_back(value == "0" ? value : sign + value);
  }
  skip(false);
  if (i != text.size()) return std::nullopt;
  if (rows.size() == 1 && rows[0].empty()) rows.clear();  // "[]"
  // An empty row fails too, as in "[1;]".
  for (const auto& r : rows)
    if (r.size() != rows[0].size() || r.empty()) return std::nullopt;
  return rows;
}

layers_t judge_layers(const judged_t& j) {
  layers_t l;
  const outcome_t& want = j.expected;
  const outcome_t& got = j.run.outcome;
  l.accepted = want.signal == 0 && want.status == 0;
  if (j.verdict == verdict_t::ok) {
    l.content = l.form = true;
    return l;
  }
  if (!verdict_row(j.verdict).content_read) return l;
  const auto result = got.signal == 0 ? read_matrix(got.out) : std::nullopt;
  if (l.accepted) {
    l.content = result && result == read_matrix(want.out);
  } else {
    // Output that is no matrix counts as a rejection even with status 0.
    l.content = !(got.signal == 0 && got.status == 0 && result);
  }
  return l;
}
