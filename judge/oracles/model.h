// The input language read as the reference reads it, and in known wrong
// ways, for the diagnosis: an evaluator of the judge's own, written from
// the rules, whose readings can each be changed in one respect. (The
// expected outcome never comes from here: the reference gives it.)
#pragma once

#include <string>

#include "running/outcome.h"

enum class arithmetic_t {
  wrap32,      // elements are 32-bit and every sum and product wraps
  wide64,      // numbers read as 32-bit values, sums and products in 64 bits
  wide_input,  // numbers read and computed in 64 bits
};

struct reading_t {
  bool precedence = true;  // * binds tighter than + and -
  arithmetic_t arith = arithmetic_t::wrap32;
  bool first_definition = true;             // a repeated letter names its first definition
  bool blanks_in_expression = true;         // spaces and tabs before names and operators
  bool expression_over_lines = true;        // newlines before operators and after the last name
  bool blank_line_ends_definitions = true;  // a line of blanks ends the definitions
  bool numbers_over_lines = true;           // newlines inside the brackets
};

// What kind of fault makes an input unacceptable.
enum class reason_kind_t {
  none,            // the input is acceptable
  form,            // a character, a row or the end of the input where it may not be
  undefined_name,  // the expression names a letter that no definition gave
  sizes,           // a product, sum or difference of matrices whose sizes do not fit
  too_large,       // too much work for the judge's evaluator
};

struct model_result_t {
  bool accepted = false;
  std::string line;                          // the result line with its newline, when accepted
  std::string reason;                        // why the input is not acceptable, when it is not
  reason_kind_t kind = reason_kind_t::none;  // the kind of that reason
  int reason_line = 0;                       // the line of the input it names, from 1
  bool gave_up = false;                      // too much work for the judge's evaluator: no answer
};

model_result_t model_evaluate(const std::string& text, const reading_t& reading);

// The outcome that a program reading this way would have: the result line
// and status 0, or the error message and status 100.
outcome_t model_outcome(const model_result_t& result);
