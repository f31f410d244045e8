/*
 * Generates an instance from a seed and judges an instance text by parsing it again and working
 * out its result separately from the solution mode. check_instance goes from layout to
 * definitions, names and operand sizes, and stops at the first fault. Only then does it run
 * solve_text and compare status and output with evaluate and format. The order matters, because
 * evaluate looks names up without checking them.
 */
#include "instance_check.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

#include "generator.h"
#include "test_util.h"

namespace {

// Elements lie row by row, so element (r, c) is v[r * cols + c]. They are unsigned so that sums
// and products wrap at 32 bits instead of overflowing a signed type.
struct parsed_matrix {
  int rows = 0, cols = 0;
  std::vector<uint32_t> v;
};

// "1 2; 3 4" as the generator writes it.
parsed_matrix parse_body(const std::string& body) {
  parsed_matrix m;
  std::stringstream rows(body);
  std::string row;
  while (std::getline(rows, row, ';')) {
    std::stringstream nums(row);
    long x;
    int count = 0;
    while (nums >> x) {
      m.v.push_back(static_cast<uint32_t>(x));
      ++count;
    }
    // The last row's count stands for the whole matrix.
    m.cols = count;
    ++m.rows;
  }
  return m;
}

// The usual evaluation: products left to right, then sums left to right.
bool evaluate(const std::map<char, parsed_matrix>& defs, const std::string& expr,
              parsed_matrix& out) {
  bool first = true;
  char op = '+';
  size_t i = 0;
  parsed_matrix sum;
  while (i < expr.size()) {
    // Here i stands on a name; the inner loop then takes "*X" pairs, so a whole product is ready
    // before it is added. For "A-B*C" with 1x1 values 10, 2 and 3, the sum starts at 10, the next
    // term is 6 and the result is 4.
    parsed_matrix term = defs.at(expr[i++]);
    while (i < expr.size() && expr[i] == '*') {
      const parsed_matrix& f = defs.at(expr[i + 1]);
      i += 2;
      if (term.cols != f.rows) return false;
      // The product needs its own storage, because term is still being read while it is formed.
      parsed_matrix p;
      p.rows = term.rows;
      p.cols = f.cols;
      p.v.assign(size_t(p.rows * p.cols), 0);
      for (int r = 0; r < p.rows; ++r)
        for (int c = 0; c < p.cols; ++c)
          for (int k = 0; k < term.cols; ++k)
            p.v[r * p.cols + c] += term.v[r * term.cols + k] * f.v[k * f.cols + c];
      term = p;
    }
    // The first term sets the size that later terms must match; the initial op is not applied to
    // it.
    if (first) {
      sum = term;
      first = false;
    } else {
      if (sum.rows != term.rows || sum.cols != term.cols) return false;
      for (size_t e = 0; e < sum.v.size(); ++e) sum.v[e] += op == '+' ? term.v[e] : 0u - term.v[e];
    }
    if (i < expr.size()) op = expr[i++];
  }
  out = sum;
  return true;
}

std::string format(const parsed_matrix& m) {
  std::string s = "[";
  for (int r = 0; r < m.rows; ++r)
    for (int c = 0; c < m.cols; ++c) {
      // The space goes before every element but the first and the semicolon after a row, which
      // together give "[1 2; 3 4]".
      if (r || c) s += ' ';
      s += std::to_string(static_cast<int32_t>(m.v[r * m.cols + c]));
      if (c == m.cols - 1 && r != m.rows - 1) s += ';';
    }
  return s + "]\n";
}

}  // namespace

std::string generate_with_seed(unsigned seed) {
  // Seeding must come before generation, and it resets the process-wide state of rand.
  srand(seed);
  draw_source_t draw = rand_draws();
  string_output sink(256);
  generate_bonus(sink.out, draw);
  out_finish(sink.out);
  return sink.text;
}

instance_report check_instance(const std::string& text) {
  instance_report report;
  // Returns the report as filled so far, so random_size and accepted keep their values when a
  // later check fails.
  auto fail = [&](const std::string& why) {
    report.fault = why + " in:\n" + text;
    return report;
  };

  // Definition lines, one empty line, the expression line.
  size_t blank = text.find("\n\n");
  if (blank == std::string::npos) return fail("no empty line");
  std::string expr = text.substr(blank + 2);
  if (expr.empty() || expr.back() != '\n') return fail("no newline after the expression");
  expr.pop_back();
  if (expr.find('\n') != std::string::npos) return fail("more than one expression line");
  // Names and operators alternate, so n operators take 2n + 1 characters: 5 for 2 and 23 for 11.
  if (expr.size() % 2 != 1 || expr.size() < 5 || expr.size() > 23)
    return fail("not 2 to 11 operators");

  std::map<char, parsed_matrix> defs;
  std::string order;
  // The substring keeps the newline of the last definition but not the empty line.
  std::stringstream lines(text.substr(0, blank + 1));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.size() < 5 || line.compare(1, 2, "=[") != 0 || line.back() != ']')
      return fail("malformed definition '" + line + "'");
    char name = line[0];
    if (name < 'A' || name > 'Y') return fail("name outside A to Y");
    if (defs.count(name)) return fail("letter defined twice");
    // Drops the three characters "A=[" and the closing bracket: "A=[1 2]" has 7 characters, and
    // the 3 from index 3 are "1 2".
    parsed_matrix m = parse_body(line.substr(3, line.size() - 4));
    if (m.rows < 1 || m.rows > 10 || m.cols < 1 || m.cols > 10) return fail("size outside 1 to 10");
    if (m.v.size() != size_t(m.rows * m.cols)) return fail("ragged rows");
    for (uint32_t x : m.v)
      if (int32_t(x) < -50 || int32_t(x) > 49) return fail("element outside -50 to 49");
    defs[name] = m;
    order += name;
  }

  // Definitions stand in the order of first use, and all are used.
  std::string first_use;
  // Names stand at even places and operators at odd ones. "B*C*B" gives "BC", and an unused
  // definition shows up as an extra letter in order.
  for (size_t i = 0; i < expr.size(); i += 2) {
    if (!defs.count(expr[i])) return fail("undefined name");
    if (first_use.find(expr[i]) == std::string::npos) first_use += expr[i];
    if (i + 1 < expr.size() && std::string("+-*").find(expr[i + 1]) == std::string::npos)
      return fail("not an operator");
  }
  if (first_use != order) return fail("definitions not in the order of first use");

  // Every operand has the size its operator asks for (from the first
  // matrix, p x q) unless a random size was drawn.
  const parsed_matrix& first = defs[expr[0]];
  for (size_t i = 1; i < expr.size(); i += 2) {
    const parsed_matrix& m = defs[expr[i + 1]];
    // With a 2x3 first matrix, a summand or the start of a later product must be 2x3 and a factor
    // after '*' 3x3, so every term stays 2x3.
    int want_rows = expr[i] == '*' ? first.cols : first.rows;
    if (m.rows != want_rows || m.cols != first.cols) report.random_size = true;
  }

  std::string result;
  const int status = solve_text(text, result);
  parsed_matrix want;
  bool ok = evaluate(defs, expr, want);
  report.accepted = status == 0;
  // An odd size may still fit, as a 3x5 factor after a 2x3 matrix does, so only instances without
  // one must be accepted.
  if (!report.random_size && !ok) return fail("an instance without a random size is unacceptable");
  if (!report.random_size && (want.rows != first.rows || want.cols != first.cols))
    return fail("the result is not p by q");
  // When the sizes clash, the solution must end with status 100 and write no result.
  if (status != (ok ? 0 : 100)) return fail("status " + std::to_string(status));
  if (result != (ok ? format(want) : "")) return fail("result '" + result + "'");
  return report;
}
