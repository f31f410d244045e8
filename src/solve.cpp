#include "solve.h"

#include <cstdio>

#include "kernel.h"

namespace {

void release(value_t& v) {
  if (v.owned) matFree(v.m);
  v = value_t{};
}

size_t count(const mat_t& m) { return static_cast<size_t>(m.rows) * static_cast<size_t>(m.cols); }

// name = blanks letter   (a letter that some definition gave)
const mat_t* read_name(input_t& in) { return matFind(in_skip_blanks(in)); }

// Turns a pending sum of two table entries into a temporary.
void materialize(value_t& v) {
  if (!v.pending) return;
  value_t sum;
  matInit(v.m.rows, v.m.cols, sum.m);
  sum.owned = true;
  mat_add(sum.m.data, v.m.data, v.other.data, count(v.m), v.subtract);
  v = sum;
}

// Adds (or subtracts) term into the running sum acc. The sum is kept in a
// temporary that is updated in place; a new array is needed only when a
// third term meets a pending sum of two table entries.
void accumulate(value_t& acc, value_t& term, bool subtract) {
  const size_t n = count(acc.m);
  materialize(acc);
  if (acc.owned) {
    mat_add(acc.m.data, acc.m.data, term.m.data, n, subtract);
    release(term);
  } else if (term.owned) {
    mat_add(term.m.data, acc.m.data, term.m.data, n, subtract);
    acc = term;
    term = value_t{};
  } else {
    acc.pending = true;
    acc.subtract = subtract;
    acc.other = term.m;
    term = value_t{};
  }
}

}  // namespace

// product = name { '*' name }
// The product is formed as soon as its right factor is read, left to right.
int solve_product(input_t& in, value_t& term) {
  const mat_t* first = read_name(in);
  if (!first) return SOLVE_FAIL;
  term = value_t{*first, false};
  for (;;) {
    int c = in_skip_blanks_newlines(in);
    if (c == IN_EOF) return SOLVE_END;
    if (c == '+' || c == '-') return c;
    const mat_t* factor = c == '*' ? read_name(in) : nullptr;
    if (!factor || term.m.cols != factor->rows) {
      release(term);
      return SOLVE_FAIL;
    }
    value_t product;
    matInit(term.m.rows, factor->cols, product.m);
    product.owned = true;
    mat_multiply(term.m.data, factor->data, product.m.data, static_cast<size_t>(term.m.rows),
                 static_cast<size_t>(term.m.cols), static_cast<size_t>(factor->cols));
    release(term);
    term = product;
  }
}

// sum = product { ('+' | '-') product } end-of-input
// The terms are added as they arrive, so memory does not grow with their
// number. All terms must share one size; a mismatch is only reported at the
// end of the input, after every product has been formed, as reading the
// rest may still end in exhausted memory or other unacceptable input.
int solve_sum(input_t& in, value_t& res) {
  value_t acc;
  bool mismatch = false;
  int op = 0;  // the operator before the term being read; 0 for the first
  for (;;) {
    value_t term;
    int code = solve_product(in, term);
    if (code == SOLVE_FAIL) {
      release(acc);
      return -1;
    }
    if (op == 0) {
      acc = term;
    } else if (mismatch) {
      release(term);
    } else if (acc.m.rows != term.m.rows || acc.m.cols != term.m.cols) {
      mismatch = true;
      release(acc);
      release(term);
    } else {
      accumulate(acc, term, op == '-');
    }
    if (code == SOLVE_END) break;
    op = code;
  }
  if (mismatch) return -1;
  res = acc;
  return 0;
}

namespace {

// [e0 e1; e2 e3]: a blank before every element but the first, a ';' after
// every row but the last; element(i) gives element i in row-major order.
// Elements are written in batches that fit the output buffer, so that the
// write position stays in a register.
template <typename Element>
void write_elements(output_t& out, int32_t rows, int32_t cols, Element element) {
  constexpr size_t kRoom = OUT_NUMBER_ROOM + 2;  // blank, number, ';'
  out_char(out, '[');
  const size_t total = static_cast<size_t>(rows) * static_cast<size_t>(cols);
  size_t i = 0;
  int32_t col = 0;
  while (i < total) {
    size_t batch = (out.cap - out.len) / kRoom;
    if (batch == 0) {
      out_flush(out);
      continue;
    }
    if (batch > total - i) batch = total - i;
    char* w = out.buf + out.len;
    for (const size_t end = i + batch; i < end; ++i) {
      if (i) *w++ = ' ';
      w = format_int(w, element(i));
      if (++col == cols) {
        col = 0;
        if (i + 1 != total) *w++ = ';';
      }
    }
    out.len = static_cast<size_t>(w - out.buf);
  }
  out_bytes(out, "]\n", 2);
}

}  // namespace

void write_matrix(output_t& out, const mat_t& m) {
  const int32_t* p = m.data;
  write_elements(out, m.rows, m.cols, [p](size_t i) { return p[i]; });
}

void write_value(output_t& out, const value_t& v) {
  if (!v.pending) return write_matrix(out, v.m);
  const uint32_t* a = reinterpret_cast<const uint32_t*>(v.m.data);
  const uint32_t* b = reinterpret_cast<const uint32_t*>(v.other.data);
  if (v.subtract)
    write_elements(out, v.m.rows, v.m.cols, [a, b](size_t i) { return int32_t(a[i] - b[i]); });
  else
    write_elements(out, v.m.rows, v.m.cols, [a, b](size_t i) { return int32_t(a[i] + b[i]); });
}

// input = { blanks definition } blanks '\n' sum
// The definitions end at the first line of only blanks; the expression
// begins right after its newline.
int solve(input_t& in, output_t& out) {
  value_t res;
  for (;;) {
    int c = in_skip_blanks(in);
    if (c == '\n') break;
    if (read_definition(in, c) != 0) goto fail;
  }
  if (solve_sum(in, res) != 0) goto fail;
  write_value(out, res);
  release(res);
  matFreeAll();
  return 0;
fail:
  fwrite("Error: Chybny vstup!\n", 1, 21, stderr);
  return 100;
}
