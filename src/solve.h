// The reference solution: reads the definitions into the table, evaluates
// the expression over their names with +, - and * in wrapping 32-bit
// arithmetic, and writes the result line or the error message.
#pragma once

#include "input.h"
#include "matrix.h"
#include "output.h"

// Reads definition lines up to the first line of only blanks, then the
// expression, and writes the result line on `out`. Returns 0, or
// kInputErrorStatus after writing kInputErrorMessage on standard error
// (input_error.h). Either way the input is left just after the last byte
// that the reading consumed.
int solve(input_t& in, output_t& out);

// Test seam: writes m as the result line is written, [1 2; 3 4] and a
// newline ([] for the empty matrix).
void solve_write_matrix_for_test(output_t& out, const mat_t& m);
