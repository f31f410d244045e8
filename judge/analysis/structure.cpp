/*
 * Splits an instance text into spans and rebuilds smaller texts from them. Parsing never fails: a
 * part that does not fit is still recorded, but flagged as not rectangular or not regular. The
 * spans are positions in the parsed text, so the cutting functions must be given that same text.
 * Cutting collects one edit per shortened matrix and applies them together, which leaves
 * everything outside the brackets as it was.
 */
#include "analysis/structure.h"

#include <algorithm>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name(char c) { return c >= 'A' && c <= 'Z'; }

size_t line_end(const std::string& t, size_t pos) {
  size_t e = t.find('\n', pos);
  return e == std::string::npos ? t.size() : e + 1;
}

// body = { space | number | ';' } ']'  with rows of equal length
// Reads from just after '['; returns the position of ']' or npos.
size_t parse_body(const std::string& t, size_t pos, definition_t& d) {
  // Starts with one empty row, so "[]" reads as one row of no columns, and a ';' before the ']'
  // leaves an empty last row that makes "1 2;" not rectangular.
  d.rows.assign(1, {});
  while (pos < t.size()) {
    char c = t[pos];
    if (is_space(c)) {
      ++pos;
    } else if (c == ';') {
      d.rows.emplace_back();
      ++pos;
    } else if (c == ']') {
      return pos;
    } else if (is_digit(c) ||
               ((c == '+' || c == '-') && pos + 1 < t.size() && is_digit(t[pos + 1]))) {
      size_t b = pos++;
      while (pos < t.size() && is_digit(t[pos])) ++pos;
      d.rows.back().push_back({b, pos});
    } else {
      return std::string::npos;
    }
  }
  return std::string::npos;
}

}  // namespace

structure_t parse_structure(const std::string& t) {
  structure_t s;
  size_t pos = 0;
  while (pos < t.size()) {
    size_t p = pos;
    while (p < t.size() && (t[p] == ' ' || t[p] == '\t')) ++p;
    // A line of only blanks and tabs ends the definitions; without one, expr_begin stays npos and
    // the structure is not regular.
    if (p < t.size() && t[p] == '\n') {
      s.expr_begin = p + 1;
      break;
    }
    definition_t d;
    d.whole.begin = pos;
    if (p < t.size() && is_name(t[p])) d.name_at = p;
    size_t end = line_end(t, pos);
    size_t open = t.find('[', p);
    size_t close = std::string::npos;
    // The '[' must stand on the definition's first line, but the rows may run over several lines,
    // since a newline is white space in the body.
    if (open != std::string::npos && open < end) close = parse_body(t, open + 1, d);
    if (close != std::string::npos) {
      d.body = {open + 1, close};
      size_t cols = d.rows[0].size();
      d.rectangular = true;
      for (const auto& r : d.rows) d.rectangular = d.rectangular && r.size() == cols;
      // A matrix without columns stays rectangular but has no rows, so users of rows[0] must check
      // for empty first.
      if (cols == 0) d.rows.clear();
      end = line_end(t, close);
    }
    // Also drops the rows read before a body turned out malformed.
    if (!d.rectangular) d.rows.clear();
    d.whole.end = end;
    s.defs.push_back(d);
    pos = end;
  }
  bool regular = s.expr_begin != std::string::npos;
  if (regular) {
    bool want_name = true;
    for (size_t p = s.expr_begin; p < t.size(); ++p) {
      char c = t[p];
      if (is_space(c) && c != '\r' && c != '\v' && c != '\f') continue;
      bool name = is_name(c), op = c == '+' || c == '-' || c == '*';
      if (name || op) s.items.push_back({p, c});
      // Letters and operators are still collected after the expression has proved irregular.
      // "A*B+" alternates correctly and is rejected below, because its last item is no letter.
      if (!(name && want_name) && !(op && !want_name)) regular = false;
      want_name = !want_name;
    }
    regular = regular && !s.items.empty() && is_name(s.items.back().c);
  }
  s.expr_regular = regular;
  s.regular = regular;
  for (const auto& d : s.defs)
    s.regular = s.regular && d.rectangular && d.name_at != std::string::npos;
  return s;
}

std::string apply_edits(const std::string& text, std::vector<edit_t> edits) {
  // The copying below moves only forwards, so edits must be in text order; overlapping ones would
  // make the length of a gap wrap around.
  std::sort(edits.begin(), edits.end(),
            [](const edit_t& a, const edit_t& b) { return a.span.begin < b.span.begin; });
  std::string out;
  size_t pos = 0;
  for (const auto& e : edits) {
    out.append(text, pos, e.span.begin - pos);
    out += e.with;
    pos = e.span.end;
  }
  out.append(text, pos, std::string::npos);
  return out;
}

// The ranges are not checked against the matrix. For "1 2 3; 4 5 6", rows [0, 2) and columns [1,
// 3) give "2 3; 5 6".
std::string matrix_body(const std::string& text, const definition_t& m, size_t r0, size_t r1,
                        size_t c0, size_t c1) {
  std::string b;
  for (size_t i = r0; i < r1; ++i) {
    if (i > r0) b += "; ";
    for (size_t j = c0; j < c1; ++j) {
      if (j > c0) b += ' ';
      b.append(text, m.rows[i][j].begin, m.rows[i][j].end - m.rows[i][j].begin);
    }
  }
  return b;
}

std::string cut_matrices(const std::string& text, const structure_t& s, const matrix_size_t& size) {
  std::vector<edit_t> edits;
  for (const auto& m : s.defs) {
    if (!m.rectangular || m.rows.empty()) continue;
    const size_t rows = m.rows.size(), cols = m.rows[0].size();
    size_t r = rows, c = cols;
    size(r, c);
    // A size that was raised counts as no cut, and min() keeps it in range when only the other one
    // was lowered. A matrix that is not cut keeps its own spacing.
    if (r < rows || c < cols)
      edits.push_back({m.body, matrix_body(text, m, 0, std::min(r, rows), 0, std::min(c, cols))});
  }
  return edits.empty() ? text : apply_edits(text, edits);
}
