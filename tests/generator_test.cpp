#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "generator.h"
#include "matrix.h"
#include "solve.h"
#include "test_util.h"

namespace {

// Hands out the given draws, then repeats the last one; counts every draw.
struct scripted {
  std::vector<int> values;
  size_t made = 0;
  draw_source_t source() { return draw_source_t{next, this}; }
  static int next(void* ctx) {
    auto* s = static_cast<scripted*>(ctx);
    size_t i = s->made < s->values.size() ? s->made : s->values.size() - 1;
    ++s->made;
    return s->values[i];
  }
};

std::string generated(scripted& script) {
  string_output sink(64);
  draw_source_t draw = script.source();
  generate_bonus(sink.out, draw);
  out_finish(sink.out);
  return sink.text;
}

std::string printed(std::vector<int> draws, char name, int rows, int cols, size_t* made) {
  scripted script{std::move(draws)};
  string_output sink(64);
  draw_source_t draw = script.source();
  print_matrix(sink.out, draw, name, rows, cols);
  out_finish(sink.out);
  *made = script.made;
  return sink.text;
}

TEST(Generator, AllDrawsZero) {
  scripted script{{0}};
  EXPECT_EQ(generated(script), "B=[-50]\nC=[-50]\n\nB*C*B\n");
  EXPECT_EQ(script.made, 38u);
}

TEST(Generator, AllDrawsOne) {
  scripted script{{1}};
  EXPECT_EQ(generated(script), "A=[-49 -49; -49 -49]\nC=[-49 -49; -49 -49]\n\nA+C+C+C\n");
  EXPECT_EQ(script.made, 46u);
}

TEST(Generator, PrintMatrix) {
  struct {
    std::vector<int> draws;
    char name;
    int rows, cols;
    const char* text;
    size_t draws_made;
  } cases[] = {
      {{7, 150, 99, 50, 1234, 0}, 'C', 2, 3, "C=[-43 0 49; 0 -16 -50]\n", 6},
      {{67}, 'A', 1, 1, "A=[17]\n", 1},
      {{55, 0, 99}, 'D', 3, 1, "D=[5; -50; 49]\n", 3},
      {{1}, 'X', 0, 5, "X=[", 0},
      {{1}, 'X', -1, 5, "X=[", 0},
      {{1}, 'X', 3, 0, "X=[; ; ]\n", 0},
      {{1}, 'X', 1, 0, "X=[]\n", 0},
  };
  for (const auto& c : cases) {
    size_t made = 0;
    EXPECT_EQ(printed(c.draws, c.name, c.rows, c.cols, &made), c.text);
    EXPECT_EQ(made, c.draws_made) << c.text;
  }
}

TEST(Generator, Shuffles) {
  struct {
    int draw;
    int n;
    std::vector<int> after;
    std::string letters_after;
  } cases[] = {
      {0, 4, {1, 2, 3, 0}, "BCDEFGHIJKLMNOPQRSTUVWXYA"},
      {1, 4, {0, 2, 3, 1}, "ACDEFGHIJKLMNOPQRSTUVWXYB"},
  };
  for (const auto& c : cases) {
    scripted script{{c.draw}};
    draw_source_t draw = script.source();
    std::vector<int> a = {0, 1, 2, 3};
    shuffle(draw, c.n, a.data());
    EXPECT_EQ(a, c.after);
    EXPECT_EQ(script.made, 4u);
    std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    shuffle_char(draw, 25, &letters[0]);
    EXPECT_EQ(letters, c.letters_after);
    EXPECT_EQ(script.made, 29u);
  }
  scripted script{{5}};
  draw_source_t draw = script.source();
  int one[] = {42};
  shuffle(draw, 1, one);
  EXPECT_EQ(one[0], 42);
  EXPECT_EQ(script.made, 1u);
  shuffle(draw, 0, one);
  shuffle(draw, -3, one);
  char c = 'q';
  shuffle_char(draw, 0, &c);
  EXPECT_EQ(script.made, 1u);
}

// An independent evaluation of a generated instance: parse the simple form
// that the generator writes and evaluate with the usual precedence.
struct parsed_matrix {
  int rows = 0, cols = 0;
  std::vector<uint32_t> v;
};

parsed_matrix parse_line(const std::string& body) {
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
    m.cols = count;
    ++m.rows;
  }
  return m;
}

bool evaluate(const std::map<char, parsed_matrix>& defs, const std::string& expr,
              parsed_matrix& out) {
  bool first = true;
  char op = '+';
  size_t i = 0;
  parsed_matrix sum;
  while (i < expr.size()) {
    parsed_matrix term = defs.at(expr[i++]);
    while (i < expr.size() && expr[i] == '*') {
      const parsed_matrix& f = defs.at(expr[i + 1]);
      i += 2;
      if (term.cols != f.rows) return false;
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
      if (r || c) s += ' ';
      s += std::to_string(static_cast<int32_t>(m.v[r * m.cols + c]));
      if (c == m.cols - 1 && r != m.rows - 1) s += ';';
    }
  return s + "]\n";
}

TEST(Generator, InstancesRoundTripThroughTheSolution) {
  int random_size_instances = 0;
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    srand(seed);
    draw_source_t draw = rand_draws();
    string_output sink(256);
    generate_bonus(sink.out, draw);
    out_finish(sink.out);
    const std::string& text = sink.text;

    // Shape of the text: definition lines, one empty line, the expression.
    size_t blank = text.find("\n\n");
    ASSERT_NE(blank, std::string::npos) << text;
    std::string expr = text.substr(blank + 2);
    ASSERT_EQ(expr.back(), '\n');
    expr.pop_back();
    ASSERT_EQ(expr.size() % 2, 1u);
    size_t n_ops = expr.size() / 2;
    EXPECT_GE(n_ops, 2u);
    EXPECT_LE(n_ops, 11u);

    std::map<char, parsed_matrix> defs;
    std::string order;
    std::stringstream lines(text.substr(0, blank + 1));
    std::string line;
    while (std::getline(lines, line)) {
      ASSERT_GE(line.size(), 5u);
      char name = line[0];
      EXPECT_TRUE(name >= 'A' && name <= 'Y') << line;
      EXPECT_EQ(defs.count(name), 0u) << "letter defined twice: " << text;
      ASSERT_EQ(line.substr(1, 2), "=[");
      ASSERT_EQ(line.back(), ']');
      parsed_matrix m = parse_line(line.substr(3, line.size() - 4));
      EXPECT_GE(m.rows, 1);
      EXPECT_LE(m.rows, 10);
      EXPECT_GE(m.cols, 1);
      EXPECT_LE(m.cols, 10);
      ASSERT_EQ(m.v.size(), size_t(m.rows * m.cols)) << line;
      for (uint32_t x : m.v) {
        EXPECT_GE(static_cast<int32_t>(x), -50);
        EXPECT_LE(static_cast<int32_t>(x), 49);
      }
      defs[name] = m;
      order += name;
    }

    // Definitions stand in the order of first use, and all are used.
    std::string first_use;
    for (size_t i = 0; i < expr.size(); i += 2) {
      ASSERT_TRUE(defs.count(expr[i])) << text;
      if (first_use.find(expr[i]) == std::string::npos) first_use += expr[i];
      if (i + 1 < expr.size()) {
        EXPECT_NE(std::string("+-*").find(expr[i + 1]), std::string::npos);
      }
    }
    EXPECT_EQ(first_use, order);

    // Every operand has the size its operator requires unless a random
    // size was drawn; then the solution must accept with a p by q result.
    const parsed_matrix& first = defs[expr[0]];
    bool all_required = true;
    for (size_t i = 1; i < expr.size(); i += 2) {
      const parsed_matrix& m = defs[expr[i + 1]];
      int want_rows = expr[i] == '*' ? first.cols : first.rows;
      if (m.rows != want_rows || m.cols != first.cols) all_required = false;
    }
    if (!all_required) ++random_size_instances;

    string_input in(text, 7, 16);
    string_output out(64);
    int status = solve(in.in, out.out);
    out_finish(out.out);
    matFreeAll();
    parsed_matrix want;
    bool ok = evaluate(defs, expr, want);
    if (all_required) {
      ASSERT_TRUE(ok);
      EXPECT_EQ(want.rows, first.rows);
      EXPECT_EQ(want.cols, first.cols);
    }
    EXPECT_EQ(status, ok ? 0 : 100) << text;
    EXPECT_EQ(out.text, ok ? format(want) : "") << text;
  }
  // About one new matrix in twenty gets a random size; some must show.
  EXPECT_GT(random_size_instances, 0);
}

}  // namespace
