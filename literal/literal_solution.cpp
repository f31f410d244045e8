/*
 * Parses definitions up to an empty line, then evaluates the expression while still reading it,
 * one character at a time. The reader holds the stream and the table of matrices; sum handles the
 * terms and hands each "*" chain to product. Both return the operator that ended their part, or a
 * code for failure or end of input, and literal_solve turns any failure into 100.
 */
#include "literal_solution.h"

#include <cstdint>
#include <vector>

namespace {

// Elements are unsigned so that overflow wraps: 2147483647 + 1 is stored as 2147483648 and printed
// as -2147483648.
struct matrix {
  std::vector<uint32_t> v;
  int cols = 0, rows = 0;
  int name = 0;
};

struct reader {
  FILE* in;
  std::vector<matrix> table;

  int blanks() {
    int c;
    do c = fgetc(in);
    while (c == ' ' || c == '\t');
    return c;
  }
  int follower() {
    int c;
    do c = fgetc(in);
    while (c == ' ' || c == '\t' || c == '\n');
    return c;
  }
  // The search runs from the front, so the first of two definitions with the same name wins.
  const matrix* find(int c) {
    for (const matrix& m : table)
      if (m.name == c) return &m;
    return nullptr;
  }

  int definition(int c) {
    if (c < 'A' || c > 'Z') return -1;
    if (blanks() != '=') return -1;
    if (blanks() != '[') return -1;
    std::vector<uint32_t> numbers;
    int x;
    while (fscanf(in, "%d", &x) == 1) numbers.push_back(static_cast<uint32_t>(x));
    // The first row fixes the width. For "[1 2; 3 4]" cols is 2 and the four numbers make two
    // rows; "[]" gives 0 by 0.
    const size_t cols = numbers.size();
    int next = blanks();
    while (next == ';') {
      const size_t before = numbers.size();
      while (fscanf(in, "%d", &x) == 1) numbers.push_back(static_cast<uint32_t>(x));
      if (numbers.size() - before != cols) return -1;
      next = blanks();
    }
    if (next != ']') return -1;
    if (blanks() != '\n') return -1;
    matrix m;
    m.v = numbers;
    m.cols = static_cast<int>(cols);
    m.rows = cols ? static_cast<int>(numbers.size() / cols) : 0;
    m.name = c;
    table.push_back(m);
    return 0;
  }

  // Returns -1, -2 (end of input), '+' or '-'.
  int product(const matrix& left, matrix& res) {
    const matrix* f = find(blanks());
    if (!f) return -1;
    matrix factor = *f;
    if (left.cols != factor.rows) return -1;
    res.rows = left.rows;
    res.cols = factor.cols;
    res.v.assign(static_cast<size_t>(res.rows) * res.cols, 0);
    for (int i = 0; i < res.rows; ++i)
      for (int j = 0; j < res.cols; ++j) {
        uint32_t s = 0;
        for (int k = 0; k < left.cols; ++k)
          s += left.v[i * left.cols + k] * factor.v[k * factor.cols + j];
        res.v[i * res.cols + j] = s;
      }
    int c = follower();
    if (c == EOF) return -2;
    if (c == '+' || c == '-') return c;
    if (c != '*') return -1;
    matrix longer;
    // The product so far becomes the left operand, so A*B*C is computed as (A*B)*C.
    int r = product(res, longer);
    if (r == -1) return -1;
    res = longer;
    return r;
  }

  // Recurses to the right, with each minus moved into its term: A-B+C becomes A + ((-B) + C). left
  // may be null only with op 0, where it is not read.
  int sum(const matrix* left, int op, matrix& res) {
    if (op == -2) {
      res = *left;
      return 0;
    }
    const matrix* t = find(blanks());
    if (!t) return -1;
    matrix term = *t;
    int code;
    int c = follower();
    if (c == EOF) {
      code = -2;
    } else if (c == '+' || c == '-') {
      code = c;
    } else if (c == '*') {
      matrix p;
      code = product(term, p);
      if (code == -1) return -1;
      term = p;
    } else {
      return -1;
    }
    // The term already includes its whole product, so A-B*C negates B*C.
    if (op == '-') {
      for (uint32_t& x : term.v) x = 0u - x;
      op = '+';
    }
    matrix rest;
    if (sum(&term, code, rest) == -1) return -1;
    if (op == 0) {
      res = rest;
      return 0;
    }
    if (left->rows != rest.rows || left->cols != rest.cols) return -1;
    res = rest;
    for (size_t i = 0; i < res.v.size(); ++i) res.v[i] = left->v[i] + rest.v[i];
    return 0;
  }
};

}  // namespace

int literal_solve(FILE* in, std::string& out) {
  reader r{in, {}};
  out.clear();
  for (;;) {
    int c = r.blanks();
    if (c == '\n') break;
    if (r.definition(c) != 0) return 100;
  }
  matrix res;
  if (r.sum(nullptr, 0, res) != 0) return 100;
  out = "[";
  for (int i = 0; i < res.rows; ++i)
    for (int j = 0; j < res.cols; ++j) {
      if (i || j) out += ' ';
      out += std::to_string(static_cast<int32_t>(res.v[i * res.cols + j]));
      if (j == res.cols - 1 && i != res.rows - 1) out += ';';
    }
  out += "]\n";
  return 0;
}

int literal_solve_text(const std::string& text, std::string& out) {
  std::string copy = text;
  // fmemopen may refuse a size of zero, so empty text is read from /dev/null.
  FILE* f = copy.empty() ? fopen("/dev/null", "r") : fmemopen(&copy[0], copy.size(), "r");
  int status = literal_solve(f, out);
  fclose(f);
  return status;
}
