// An instance of the graded set in the making, for the groups' makers
// (aimed.cpp): its definitions in order, its expression as terms of
// factors, and its text, written plainly (`A=[2 3; 4 5]`, the empty line,
// `A*B+C`) or with what a group adds at each place: blanks, line breaks,
// carriage returns, another byte.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "instances/rng.h"

struct aimed_matrix_t {
  char name;
  int rows, cols;
  std::vector<std::string> numbers;  // row-major, as written
  std::string empty_form = "[]";     // how an empty one is written
};

struct aimed_term_t {
  char op;  // before the term; unused for the first
  std::vector<size_t> factors;
};

// The places of a definition where something may stand beside what must.
enum class at_t {
  before_name,
  before_equals,
  after_equals,
  after_open,
  between,  // two numbers of a row
  before_semicolon,
  after_semicolon,
  before_close,
  after_close,
};
// What stands at a place (of the definition of matrix `m`).
using spacer_t = std::function<std::string(at_t at, const aimed_matrix_t& m)>;

// The places of the expression: before a name, before an operator, after the last name.
enum class in_expression_t { before_name, before_operator, at_end };
using expression_spacer_t = std::function<std::string(in_expression_t at)>;

class aimer_t {
 public:
  explicit aimer_t(rng_t& r) : r_(r) {}

  int between(int lo, int hi) { return static_cast<int>(r_.between(lo, hi)); }
  bool chance(int percent) { return r_.chance(percent); }
  uint64_t below(uint64_t n) { return r_.below(n); }
  template <typename T>
  const T& pick(const std::vector<T>& v) {
    return r_.pick(v);
  }
  // A digit, 0 to 9; a value that no coincidence makes neutral in a
  // product or sum, 2 to 9.
  std::string digit() { return std::to_string(r_.between(0, 9)); }
  std::string telling() { return std::to_string(r_.between(2, 9)); }
  // One to three spaces or tabs; the same with a tab in it.
  std::string blank();
  std::string tab();

  // Starts again, naming the matrices from `letters` in turn.
  void reset(const std::string& letters = "ABCDE");
  // A matrix of rows x cols of telling values (or digits); its position.
  size_t add(int rows, int cols, bool digits = false);
  size_t numbers() const;

  // The plain instance: matrices of 1 x 1, a first term of one or two
  // factors, then at most one more name added or subtracted.
  void core(const std::string& letters = "ABCDE");

  std::string definition(const aimed_matrix_t& m, const spacer_t& s = nullptr) const;
  std::string definitions(const spacer_t& s = nullptr) const;
  // The expression without its final newline.
  std::string expression(const expression_spacer_t& s = nullptr) const;
  // The definitions, the empty line, the expression and its newline.
  std::string text(const spacer_t& s = nullptr, const expression_spacer_t& e = nullptr) const {
    return definitions(s) + "\n" + expression(e) + "\n";
  }

  std::vector<aimed_matrix_t> mats;
  std::vector<aimed_term_t> terms;

 private:
  rng_t& r_;
  std::string letters_;
  size_t next_ = 0;
};
