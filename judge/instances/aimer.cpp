/*
 * Builds and writes out one instance: add() appends a matrix to `mats` and returns its position,
 * terms hold such positions as factors, and the const writers turn both into text. An optional
 * spacer callback supplies what stands at each place; without one the plain text comes out. Since
 * factors are positions, `mats` must keep its order once terms refer to it.
 */
#include "instances/aimer.h"

std::string aimer_t::blank() {
  static const std::vector<std::string> kinds = {" ", "\t", "  ", " \t", "\t "};
  return r_.pick(kinds);
}

std::string aimer_t::tab() {
  static const std::vector<std::string> kinds = {"\t", " \t", "\t "};
  return r_.pick(kinds);
}

void aimer_t::reset(const std::string& letters) {
  letters_ = letters;
  mats.clear();
  terms.clear();
  next_ = 0;
}

size_t aimer_t::add(int rows, int cols, bool digits) {
  // Names wrap around: with "ABCDE" the sixth matrix is called A again. `letters_` must not be
  // empty, as its size is the divisor.
  aimed_matrix_t m{letters_[next_++ % letters_.size()], rows, cols, {}};
  for (int i = 0; i < rows * cols; ++i) m.numbers.push_back(digits ? digit() : telling());
  mats.push_back(m);
  return mats.size() - 1;
}

size_t aimer_t::numbers() const {
  size_t n = 0;
  for (const auto& m : mats) n += m.numbers.size();
  return n;
}

void aimer_t::core(const std::string& letters) {
  reset(letters);
  aimed_term_t first{'+', {add(1, 1)}};
  if (r_.chance(50)) first.factors.push_back(add(1, 1));
  terms.push_back(first);
  if (r_.chance(60)) terms.push_back({r_.chance(50) ? '+' : '-', {add(1, 1)}});
}

std::string aimer_t::definition(const aimed_matrix_t& m, const spacer_t& s) const {
  auto at = [&](at_t where, const char* plain) { return s ? s(where, m) : std::string(plain); };
  std::string d = at(at_t::before_name, "") + m.name + at(at_t::before_equals, "") + "=" +
                  at(at_t::after_equals, "");
  // Only 0 x 0 takes `empty_form`, and the places inside the brackets are then not asked for.
  if (m.rows == 0 && m.cols == 0) return d + m.empty_form + at(at_t::after_close, "") + "\n";
  d += "[" + at(at_t::after_open, "");
  for (int i = 0; i < m.rows; ++i) {
    for (int j = 0; j < m.cols; ++j) {
      if (j > 0) d += at(at_t::between, " ");
      d += m.numbers[static_cast<size_t>(i * m.cols + j)];
    }
    if (i + 1 < m.rows) d += at(at_t::before_semicolon, "") + ";" + at(at_t::after_semicolon, " ");
  }
  return d + at(at_t::before_close, "") + "]" + at(at_t::after_close, "") + "\n";
}

std::string aimer_t::definitions(const spacer_t& s) const {
  std::string d;
  for (const auto& m : mats) d += definition(m, s);
  return d;
}

std::string aimer_t::expression(const expression_spacer_t& s) const {
  auto at = [&](in_expression_t where) { return s ? s(where) : std::string(); };
  std::string e;
  for (size_t t = 0; t < terms.size(); ++t)
    for (size_t f = 0; f < terms[t].factors.size(); ++f) {
      // A term's sign precedes its first factor and `*` the others: terms {0, 1} and {2} with '-'
      // give A*B-C.
      if (t > 0 || f > 0) e += at(in_expression_t::before_operator) + (f == 0 ? terms[t].op : '*');
      e += at(in_expression_t::before_name) + mats[terms[t].factors[f]].name;
    }
  return e + at(in_expression_t::at_end);
}
