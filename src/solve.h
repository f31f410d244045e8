// The reference solution: reads the definitions into the table, evaluates
// the expression over their names with +, - and * in wrapping 32-bit
// arithmetic, and writes the result line or the error message.
#pragma once

#include "input.h"
#include "matrix.h"
#include "output.h"

// A matrix the evaluator holds: a table entry that it only reads, a
// temporary that it owns and releases once its value has been used, or a
// sum or difference of two table entries held unevaluated until a third
// term arrives or the result is written, so that a final A+B needs no
// array of its own.
struct value_t {
  enum kind_t { entry, owned, sum, difference };
  kind_t kind = entry;
  mat_t m{};      // the entry, the temporary, or the sum's left entry
  mat_t other{};  // the sum's right entry
};

// The operator codes that pass from a product chain to the sum around it:
// '+', '-', or one of these.
constexpr int SOLVE_FAIL = -1;
constexpr int SOLVE_END = -2;  // the input ended after the chain

// Reads definition lines up to the first line of only blanks, then the
// expression, and writes the result line on `out`. Returns 0, or
// INPUT_ERROR_STATUS after writing INPUT_ERROR_MESSAGE on standard error
// (input_error.h). Either way the input is
// left just after the last byte that the reading consumed.
int solve(input_t& in, output_t& out);

// Evaluates the whole expression, up to the end of the input, into res.
// Returns 0, or -1 for unacceptable input (res then holds nothing).
int solve_sum(input_t& in, value_t& res);

// Evaluates one product chain into term and returns the code of what ended
// it: '+', '-', SOLVE_END, or SOLVE_FAIL (term then holds nothing).
int solve_product(input_t& in, value_t& term);

// Writes m as one line: [1 2; 3 4], [] for the empty matrix.
void write_matrix(output_t& out, const mat_t& m);

// Writes the value v as one line, as write_matrix.
void write_value(output_t& out, const value_t& v);
