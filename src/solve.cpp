#include "solve.h"

#include <cstdio>

#include "input_error.h"
#include "kernel.h"
#include "name_run.h"
#include "output_bulk.h"

namespace {

// A sum of table entries is held unevaluated up to this many terms, so
// that a final A+B or A-B+A needs no array of its own.
constexpr int kPendingTerms = 3;

// A matrix the evaluator holds: a table entry that it only reads, a
// temporary that it owns and releases once its value has been used, or a
// sum of table entries held unevaluated until a further term arrives or
// the result is written.
struct value_t {
  enum kind_t { entry, owned, pending };
  kind_t kind = entry;
  mat_t m{};  // the entry, the temporary, or the pending sum's first term
  // A pending sum's further terms, each added or subtracted.
  const int32_t* more[kPendingTerms - 1] = {};
  bool subtract[kPendingTerms - 1] = {};
  int more_count = 0;
};

// The codes that pass from a product chain to the sum around it: '+',
// '-', or one of these.
constexpr int kSolveFail = -1;
constexpr int kSolveEnd = -2;  // the input ended after the chain

void release(value_t& v) {
  if (v.kind == value_t::owned) matFree(v.m);
  v = value_t{};
}

size_t count_elements(const mat_t& m) {
  return static_cast<size_t>(m.rows) * static_cast<size_t>(m.cols);
}

// name = blanks letter   (a letter that some definition gave)
const mat_t* read_name(input_t& in) { return matFind(in_skip_blanks(in)); }

// Elements [from, from + count) of a pending sum, into dst.
void form_pending(const value_t& v, int32_t* dst, size_t from, size_t count) {
  mat_add(dst, v.m.data + from, v.more[0] + from, count, v.subtract[0]);
  for (int t = 1; t < v.more_count; ++t) mat_add(dst, dst, v.more[t] + from, count, v.subtract[t]);
}

// The pending sum's elements are formed a piece at a time, each piece
// while it is in the first-level cache.
constexpr size_t kPiece = 512;

// Turns a pending sum of table entries into a temporary.
void materialize(value_t& v) {
  if (v.kind != value_t::pending) return;
  value_t sum;
  sum.kind = value_t::owned;
  matInit(v.m.rows, v.m.cols, sum.m);
  const size_t n = count_elements(v.m);
  for (size_t i = 0; i < n; i += kPiece)
    form_pending(v, sum.m.data + i, i, n - i < kPiece ? n - i : kPiece);
  v = sum;
}

// Adds (or subtracts) term into the running sum acc. The sum is kept in a
// temporary that is updated in place: the term's own when it is one, and
// a new array only when a further table entry meets a pending sum that
// holds all it may.
void accumulate(value_t& acc, value_t& term, bool subtract) {
  const size_t n = count_elements(acc.m);
  if (acc.kind == value_t::pending && term.kind != value_t::owned &&
      acc.more_count == kPendingTerms - 1)
    materialize(acc);
  if (acc.kind == value_t::owned) {
    mat_add(acc.m.data, acc.m.data, term.m.data, n, subtract);
    release(term);
  } else if (term.kind == value_t::owned) {
    // acc, an entry or a pending sum, and the term, into the term's array.
    mat_add(term.m.data, acc.m.data, term.m.data, n, subtract);
    for (int t = 0; acc.kind == value_t::pending && t < acc.more_count; ++t)
      mat_add(term.m.data, term.m.data, acc.more[t], n, acc.subtract[t]);
    acc = term;
    term = value_t{};
  } else {
    acc.kind = value_t::pending;
    acc.more[acc.more_count] = term.m.data;
    acc.subtract[acc.more_count++] = subtract;
    term = value_t{};
  }
}

// The names whose first definition has m's size: those a run of name
// terms may add to a sum of that size.
uint32_t names_of_size(const mat_t& m) {
  uint32_t names = 0;
  for (int i = 0; i < kNameRunLetters; ++i) {
    const mat_t* e = matFind('A' + i);
    if (e && e->rows == m.rows && e->cols == m.cols) names |= uint32_t{1} << i;
  }
  return names;
}

// Adds the terms that are single names, with blanks and tabs before each
// and blanks, tabs and newlines after it, straight from the buffered
// input: the terms are counted by name (runs written without blanks by
// the scanner of name_run.h), and each name's matrix is added once, times
// its count. `op` is the operator before the next term; returns the one
// after the last term taken. It takes only whole terms with the operator
// after them, among `names` (names_of_size of the sum), so it stops, with
// the input unread, before anything else (a product, the end of the
// buffer or of the input, a name that no definition gave, a term of
// another size), which the general path then reads.
int add_names(input_t& in, value_t& acc, int op, uint32_t names) {
  uint32_t counts[kNameRunLetters] = {};
  const unsigned char* p = in.buf + in.pos;
  const unsigned char* const end = in.buf + in.end;  // a 0 byte stands there
  for (;;) {
    p += 2 * name_run_scan(p, static_cast<size_t>(end - p) / 2, names, counts, op);
    const unsigned char* q = p;
    while (*q == ' ' || *q == '\t') ++q;
    const unsigned letter = *q - unsigned{'A'};
    if (letter >= kNameRunLetters || !(names >> letter & 1)) break;
    ++q;
    while (*q == ' ' || *q == '\t' || *q == '\n') ++q;
    if (q >= end || (*q != '+' && *q != '-')) break;
    counts[letter] += op == '-' ? ~0u : 1u;
    op = *q;
    p = q + 1;
  }
  in.pos = static_cast<size_t>(p - in.buf);
  const size_t count = count_elements(acc.m);
  for (int i = 0; i < kNameRunLetters; ++i)
    if (counts[i] != 0) mat_add_times(acc.m.data, matFind('A' + i)->data, counts[i], count);
  return op;
}

// The value ranges of the table entries that products have used, each
// found once: a chain of products by the same few entries would otherwise
// pass over every factor again for each product.
struct entry_ranges_t {
  static_assert(kNameRunLetters == 'Z' - 'A' + 1, "an entry for every name");
  mat_range_t range[kNameRunLetters];
  uint32_t known = 0;  // bit i: the range of the first entry named 'A' + i
};

// The range of a factor: an entry's from the cache, a temporary's found
// anew (the pass stops early on a full range).
mat_range_t range_of(entry_ranges_t& ranges, const value_t& v) {
  const size_t count = count_elements(v.m);
  const unsigned i = static_cast<unsigned>(v.m.name - 'A');
  if (v.kind != value_t::entry || i >= kNameRunLetters) return mat_range(v.m.data, count);
  if (!(ranges.known >> i & 1)) {
    ranges.range[i] = mat_range(v.m.data, count);
    ranges.known |= uint32_t{1} << i;
  }
  return ranges.range[i];
}

// product = name { '*' name }
// Evaluates one product chain into term and returns the code of what ended
// it: '+', '-', kSolveEnd, or kSolveFail (term then holds nothing). The
// product is formed as soon as its right factor is read, left to right.
int solve_product(input_t& in, value_t& term, entry_ranges_t& ranges) {
  const mat_t* first = read_name(in);
  if (!first) return kSolveFail;
  term = value_t{value_t::entry, *first, {}};
  for (;;) {
    int c = in_skip_blanks_newlines(in);
    if (c == kInEof) return kSolveEnd;
    if (c == '+' || c == '-') return c;
    const mat_t* factor = c == '*' ? read_name(in) : nullptr;
    if (!factor || term.m.cols != factor->rows) {
      release(term);
      return kSolveFail;
    }
    value_t product;
    product.kind = value_t::owned;
    matInit(term.m.rows, factor->cols, product.m);
    const auto m = static_cast<size_t>(term.m.rows), k = static_cast<size_t>(term.m.cols),
               n = static_cast<size_t>(factor->cols);
    mat_range_t range_a = mat_range_t::int32, range_b = mat_range_t::int32;
    if (mat_multiply_uses_ranges(m, k, n)) {
      range_a = range_of(ranges, term);
      range_b = range_of(ranges, value_t{value_t::entry, *factor, {}});
    }
    mat_multiply_ranged(term.m.data, factor->data, product.m.data, m, k, n, range_a, range_b);
    release(term);
    term = product;
  }
}

// sum = product { ('+' | '-') product } end-of-input
// Evaluates the whole expression, up to the end of the input, into res;
// returns 0, or -1 for unacceptable input (res then holds nothing). The
// terms are added as they arrive, so memory does not grow with their
// number. All terms must share one size; a mismatch is only reported at the
// end of the input, after every product has been formed, as reading the
// rest may still end in exhausted memory or other unacceptable input.
int solve_sum(input_t& in, value_t& res) {
  value_t acc;
  bool mismatch = false;
  int op = 0;  // the operator before the term being read; 0 for the first
  uint32_t names = 0;
  bool names_known = false;  // found once the sum has its size
  entry_ranges_t ranges;
  for (;;) {
    if (acc.kind == value_t::owned && !mismatch) {
      if (!names_known) names = names_of_size(acc.m);
      names_known = true;
      op = add_names(in, acc, op, names);
    }
    value_t term;
    int code = solve_product(in, term, ranges);
    if (code == kSolveFail) {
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
    if (code == kSolveEnd) break;
    op = code;
  }
  if (mismatch) return -1;
  res = acc;
  return 0;
}

// [e0 e1; e2 e3]. Every element is written with a blank after it, which
// becomes "; " at the end of a row and "]\n" at the end, so that a row is
// one run for the bulk writer; `run(i, n, w)` writes the n elements from
// element i on at w and returns the end. The elements go straight into the
// output buffer, in batches that fit it.
template <typename Run>
void write_elements(output_t& out, int32_t rows, int32_t cols, Run run) {
  constexpr size_t kBatch = 4096;
  // "; " or "]\n" in place of an element's blank: one byte more, at most
  // once per element.
  constexpr size_t kSeparator = 1;
  static_assert(out_bulk_room(kBatch, kSeparator) <= kOutStdoutBuffer,
                "a batch fits the room that a growing output writes whole pieces with");
  const size_t total = static_cast<size_t>(rows) * static_cast<size_t>(cols);
  if (total == 0) return out_bytes(out, "[]\n", 3);
  out_char(out, '[');
  const size_t width = static_cast<size_t>(cols);
  size_t i = 0, col = 0;
  // Writes the next `batch` elements at w; returns the end.
  auto emit = [&](char* w, size_t batch) {
    const size_t batch_end = i + batch;
    while (i < batch_end) {
      const size_t n = batch_end - i < width - col ? batch_end - i : width - col;
      w = run(i, n, w);
      i += n;
      col += n;
      if (col == width) {
        col = 0;
        if (i != total) {
          w[-1] = ';';
          *w++ = ' ';
        }
      }
    }
    if (i == total) {
      w[-1] = ']';
      *w++ = '\n';
    }
    return w;
  };
  while (i < total) {
    // Room for no more than what is left, so that a result that fits the
    // buffer stays in it.
    const size_t want = total - i < kBatch ? total - i : kBatch;
    const out_span_t span = out_span(out, out_bulk_room(want, kSeparator));
    size_t batch = out_bulk_count(static_cast<size_t>(span.limit - span.begin), kSeparator);
    if (batch == 0) {  // a buffer too small for one element: through a staging one
      char stage[out_bulk_room(1, kSeparator)];
      out_bytes(out, stage, static_cast<size_t>(emit(stage, 1) - stage));
      continue;
    }
    if (batch > want) batch = want;
    out_span_end(out, emit(span.begin, batch));
  }
}

// Writes m as one line: [1 2; 3 4], [] for the empty matrix.
void write_matrix(output_t& out, const mat_t& m) {
  const int32_t* p = m.data;
  write_elements(out, m.rows, m.cols,
                 [p](size_t i, size_t n, char* w) { return out_format_ints(w, p + i, n); });
}

// Writes the value v as one line, as write_matrix.
void write_value(output_t& out, const value_t& v) {
  if (v.kind != value_t::pending) return write_matrix(out, v.m);
  // The sum is formed a piece at a time, just before it is written.
  write_elements(out, v.m.rows, v.m.cols, [&v](size_t i, size_t n, char* w) {
    int32_t piece[kPiece];
    for (size_t done = 0; done < n;) {
      const size_t k = n - done < kPiece ? n - done : kPiece;
      form_pending(v, piece, i + done, k);
      w = out_format_ints(w, piece, k);
      done += k;
    }
    return w;
  });
}

}  // namespace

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
  in_give_back(in);
  mat_multiply_release();  // the output buffer may take the packing room's pages
  write_value(out, res);
  release(res);
  matFreeAll();
  return 0;
fail:
  in_give_back(in);
  fwrite(kInputErrorMessage, 1, kInputErrorMessageLength, stderr);
  return kInputErrorStatus;
}

void solve_write_matrix_for_test(output_t& out, const mat_t& m) { write_matrix(out, m); }
