#include "generator.h"

#include <cstdlib>

namespace {

int draw_rand(void*) { return rand(); }

template <typename T>
void shuffle_any(draw_source_t& draw, int n, T* a) {
  for (int i = n; i >= 1; --i) {
    int j = draw() % i;
    T t = a[i - 1];
    a[i - 1] = a[j];
    a[j] = t;
  }
}

}  // namespace

draw_source_t rand_draws() { return draw_source_t{draw_rand, nullptr}; }

void shuffle_char(draw_source_t& draw, int n, char* a) { shuffle_any(draw, n, a); }
void shuffle(draw_source_t& draw, int n, int* a) { shuffle_any(draw, n, a); }

void print_matrix(output_t& out, draw_source_t& draw, char name, int rows, int cols) {
  out_char(out, name);
  out_bytes(out, "=[", 2);
  if (rows < 1) return;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      if (c > 0) out_char(out, ' ');
      out_int(out, draw() % 100 - 50);
    }
    if (r < rows - 1)
      out_bytes(out, "; ", 2);
    else
      out_bytes(out, "]\n", 2);
  }
}

// Every operand size follows from the first matrix (p x q): after '+' or
// '-' an operand is p x q, after '*' it is q x q, so every product chain
// stays p x q. About one new matrix in twenty gets a random size instead.
void generate_bonus(output_t& out, draw_source_t& draw) {
  char letters[25];
  for (int i = 0; i < 25; ++i) letters[i] = static_cast<char>('A' + i);
  shuffle_char(draw, 25, letters);

  const int n_ops = draw() % 10 + 2;
  const int p = draw() % 10 + 1;
  const int q = draw() % 10 + 1;

  char expr[42] = {};
  int len = 0;
  int def_rows[12];
  int def_cols[12];
  int perm[11];

  expr[len++] = letters[0];
  print_matrix(out, draw, letters[0], p, q);
  def_rows[0] = p;
  def_cols[0] = q;
  int defined = 1;

  for (int step = 0; step < n_ops; ++step) {
    const int kind = draw() % 3;
    const char op = kind == 0 ? '*' : kind == 1 ? '+' : '-';
    const int want_rows = op == '*' ? q : p;
    const int want_cols = q;
    expr[len++] = op;

    // Reuse an earlier matrix of the wanted size, one time in ten.
    if (defined >= 2 && draw() % 100 < 10) {
      for (int i = 0; i < defined; ++i) perm[i] = i;
      shuffle(draw, defined, perm);
      int found = -1;
      for (int i = 0; i < defined; ++i)
        if (def_rows[perm[i]] == want_rows && def_cols[perm[i]] == want_cols) found = perm[i];
      if (found >= 0) {
        expr[len++] = letters[found];
        continue;
      }
    }

    int rows = want_rows;
    int cols = want_cols;
    if (draw() % 20 == 0) {
      rows = draw() % 10 + 1;
      cols = draw() % 10 + 1;
    }
    expr[len++] = letters[defined];
    print_matrix(out, draw, letters[defined], rows, cols);
    def_rows[defined] = rows;
    def_cols[defined] = cols;
    ++defined;
  }

  out_char(out, '\n');
  out_bytes(out, expr, static_cast<size_t>(len));
  out_char(out, '\n');
}
