// The input language read as the reference reads it, and in known wrong
// ways, for the diagnosis and the catalogue of faults: an evaluator of the
// judge's own, written from the rules, whose reading can be changed in
// one respect at a time, rule by rule of the grammar and of the
// evaluation. (The expected outcome never comes from here: the reference
// gives it.)
#pragma once

#include <string>

#include "running/outcome.h"

enum class arithmetic_t {
  wrap32,      // elements are 32-bit and every sum and product wraps
  wide64,      // numbers read as 32-bit values, sums and products in 64 bits
  wide_input,  // numbers read and computed in 64 bits
  saturate32,  // sums and products clamped at the 32-bit limits
};

// A number beyond 32 bits: as the reference reads it (clamped to 64 bits,
// then its low 32 bits), clamped to 32 bits, rejected, or read digit by
// digit in 32 bits (which differs from the reference beyond 64 bits only).
enum class big_t { as_reference, clamp32, reject, digits32 };

// What names a matrix: the capital letters; lowercase letters too, as
// names of their own; or every byte from 'A' up.
enum class names_t { capitals, lowercase_too, from_a };

enum class redefinition_t { first, last, rejected };

// A chain of sums and differences: from the left; from the right (A-B-C
// as A-(B-C), A-B+C as A-(B+C)); or every term after a '-' subtracted.
enum class sums_t { left, right, sticky_minus };

// A product's sizes: checked as they should be (columns against rows),
// not checked at all (a product that does not fit reads outside its
// operands and crashes), or the other way round (rows against columns).
enum class product_check_t { inner, none, outer };

// A product: of matrices; element by element (operands of one size); or
// of matrices with the result's row and column counts swapped.
enum class product_t { matrix, elementwise, shape_swapped };

// Where the input ends inside a definition: rejected, or the program
// loops for ever, or it crashes.
enum class input_end_t { rejected, hangs, crashes };

struct reading_t {
  // Names.
  char last_letter = 'Z';  // the capital letters after it name nothing
  names_t names = names_t::capitals;
  // A definition's line: where blanks may stand and what must.
  bool blank_before_name = true;
  bool blank_before_equals = true;
  bool blank_after_equals = true;
  bool blank_after_bracket = true;
  bool tab_is_blank = true;       // among the definitions
  bool newlines_in_head = false;  // skipped between the letter, '=' and '['
  bool equals_needed = true;
  bool open_bracket_needed = true;
  bool rest_of_line_read = true;  // what follows ']' on its line is read
  // Inside the brackets.
  bool numbers_over_lines = true;  // newlines inside the brackets
  bool carriage_return_in_brackets = true;
  bool rows_checked = true;         // every row as long as the first
  bool empty_rows_ignored = false;  // [1 2;] and [;1 2] as [1 2]
  bool empty_brackets = true;       // [] is the empty matrix
  bool blank_empty = true;          // so are [ ] and [;]
  bool semicolon_rows = false;      // [;] is two empty rows
  bool empty_crashes = false;       // a definition of no numbers divides by zero
  int max_side = 0;                 // more rows or columns rejected; 0: any
  // Numbers.
  bool plus_sign = true;
  bool minus_sign = true;
  bool sign_then_blank = false;  // blanks between a sign and its digits skipped
  bool octal = false;            // leading zeros make an octal number ("%i")
  big_t big = big_t::as_reference;
  arithmetic_t arith = arithmetic_t::wrap32;
  // The end of the definitions, and a letter defined twice.
  bool blank_line_ends_definitions = true;  // a line of blanks ends them too
  redefinition_t redefinition = redefinition_t::first;
  // The expression.
  bool precedence = true;  // * binds tighter than + and -
  sums_t sums = sums_t::left;
  bool blanks_in_expression = true;         // spaces and tabs before names and operators
  bool tab_in_expression = true;            // a tab among those blanks
  bool expression_over_lines = true;        // newlines before operators and after the last name
  bool newline_after_operator = false;      // accepted
  bool newlines_before_expression = false;  // empty lines before the first name skipped
  bool leading_sign = false;                // -A read as the negated A
  bool stops_at_junk = false;               // the expression ends where no operator follows
  bool trailing_operator_ignored = false;   // A+ read as A
  bool undefined_empty = false;             // an undefined name is the empty matrix
  bool expression_needs_newline = false;    // rejected without its final newline
  // Sizes.
  bool sums_by_count = false;  // a sum's sizes compared by their element counts alone
  product_check_t product_check = product_check_t::inner;
  product_t product = product_t::matrix;
  input_end_t input_end = input_end_t::rejected;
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
  // How a program reading this way ends where it does not write: it
  // loops for ever, or it is killed by this signal.
  bool hangs = false;
  int crash_signal = 0;
};

model_result_t model_evaluate(const std::string& text, const reading_t& reading);

// The outcome that a program reading this way would have: the result line
// and status 0, or the error message and status 100 (nothing for one that
// hangs, the signal alone for one that crashes).
outcome_t model_outcome(const model_result_t& result);
