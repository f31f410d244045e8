/*
 * Predicts how a program with a known fault would run on an input and finds the faults whose
 * prediction matches a real run. Each entry of the table acts at one point of the evaluation: on
 * the model's reading, on the text given to it, or on the outcome it returns, and predicted_run
 * applies them in just that order. explains compares such a prediction with a run, and the
 * searches below it go through the table from its start, so the order of the entries decides which
 * fault is named when several match. The searches for a run first check that the model's own
 * reading gives the expected outcome, as the predictions rest on the same model.
 */
#include "analysis/catalogue.h"

#include <algorithm>
#include <csignal>

#include "analysis/verdict.h"
#include "input_error.h"
#include "util/text.h"

namespace {

// What a program sees of the input.

std::string capitals(const std::string& t) {
  std::string s = t;
  // Only the 26 ASCII letters change, by plain arithmetic and so in any locale; bytes above 127
  // and everything else stay as they are.
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Each carriage return becomes exactly one blank, so the length and the newlines stay: a line
// ended by "\r\n" becomes one ended by " \n", and a line of a lone carriage return becomes a line
// of one blank.
std::string carriage_returns_as_blanks(const std::string& t) {
  std::string s = t;
  for (char& c : s)
    if (c == '\r') c = ' ';
  return s;
}

// The first line of blanks and carriage returns alone, without its
// carriage returns.
std::string carriage_return_line_empty(const std::string& t) {
  // Goes through the text line by line; start is the first byte of the current line, end its
  // newline.
  for (size_t start = 0; start < t.size();) {
    const size_t end = t.find('\n', start);
    // A last line without a newline is not looked at, even if it holds nothing but blanks and
    // carriage returns.
    if (end == std::string::npos) break;
    const std::string l = t.substr(start, end - start);
    // A line with no bytes at all matches too. The search then ends at it with the text unchanged,
    // so a line of a carriage return further down keeps its own.
    if (l.find_first_not_of(" \t\r") == std::string::npos) {
      std::string s = t;
      size_t at = start;
      while ((at = s.find('\r', at)) != std::string::npos && at < start + l.size()) s.erase(at, 1);
      return s;
    }
    start = end + 1;
  }
  return t;
}

// `change` applied to each byte inside brackets, with the byte after it.
template <class change_t>
std::string in_brackets(const std::string& t, change_t change) {
  std::string s;
  bool inside = false;
  for (size_t i = 0; i < t.size(); ++i) {
    // The [ itself already counts as inside and the ] no longer does: for "A=[1,2]" the bytes
    // "[1,2" are offered to change, while "A=" and "]" are copied. A [ that is never closed keeps
    // the rest of the text inside.
    inside = (inside || t[i] == '[') && t[i] != ']';
    // change returns true when it has dealt with the byte itself, by appending something else to s
    // or nothing at all; on false the byte is copied below.
    if (inside && change(t, i, s)) continue;
    s += t[i];
  }
  return s;
}

std::string commas_as_blanks(const std::string& t) {
  // "[1,2]" becomes "[1 2]" and "[1, 2]" gets two blanks. A comma outside brackets, as in the
  // expression, stays and is read by the model as it is.
  return in_brackets(t, [](const std::string& x, size_t i, std::string& s) {
    if (x[i] != ',') return false;
    s += ' ';
    return true;
  });
}

// The flag cutting lives across the calls of the lambda, so this needs in_brackets to offer the
// bytes one by one from left to right. In "[2.57 3]" the point after 2 sets it, 5 and 7 are
// dropped, and the blank clears it and is copied, which gives "[2 3]".
std::string decimals_cut(const std::string& t) {
  bool cutting = false;
  return in_brackets(t, [&](const std::string& x, size_t i, std::string&) {
    const bool digit = x[i] >= '0' && x[i] <= '9';
    // Only a point right after a digit starts a cut, so ".5" after a blank stays whole and is left
    // to the model. The test i > 0 keeps the look back inside the text.
    if (x[i] == '.' && i > 0 && x[i - 1] >= '0' && x[i - 1] <= '9') return cutting = true;
    // Any byte but a digit ends the cut. As the ] is never offered here, a cut that runs up to it,
    // as in "[2.5]", is still on afterwards; the next [ is no digit and clears it before another
    // number comes.
    if (!digit) cutting = false;
    return cutting;
  });
}

// How a program writes what it found.

bool result(const outcome_t& o) {
  // The changes of the result line apply only to an outcome that passes this test, so predicted
  // rejections and crashes go through them unchanged. It also guarantees a last byte that is a
  // newline, on which the pop_back and the inserts at size() - 1 below rely.
  return o.status == 0 && o.signal == 0 && !o.out.empty() && o.out.back() == '\n';
}
// The counterpart for the changes of the error report: a run that ended by itself with the status
// for a bad input. A crash is none, whatever its status says.
bool rejection(const outcome_t& o) { return o.status == kInputErrorStatus && o.signal == 0; }

void no_final_newline(outcome_t& o) {
  if (result(o)) o.out.pop_back();
}
void extra_newline(outcome_t& o) {
  if (result(o)) o.out += "\n";
}
// size() - 1 is the position of the final newline, so the insert goes in front of it: "[1 2]\n"
// becomes "[1 2]\r\n".
void carriage_return_at_end(outcome_t& o) {
  if (result(o)) o.out.insert(o.out.size() - 1, "\r");
}
void blank_at_end(outcome_t& o) {
  if (result(o)) o.out.insert(o.out.size() - 1, " ");
}
void no_blank_after_semicolon(outcome_t& o) {
  if (result(o)) o.out = replace_all(o.out, "; ", ";");
}
// The length less 3 leaves out the [ in front and the "]\n" at the end: for "[1 2]\n", 6 bytes, it
// takes 3 from position 1, "1 2", and writes "[ 1 2 ]\n". The empty matrix "[]\n" becomes "[  ]\n"
// with two blanks, which differs from the one blank of empty_written_blank.
void blanks_inside_brackets(outcome_t& o) {
  if (result(o)) o.out = "[ " + o.out.substr(1, o.out.size() - 3) + " ]\n";
}
void commas_between_numbers(outcome_t& o) {
  if (!result(o)) return;
  std::string s;
  // Only a blank right after a digit separates two numbers of a row; the one after a semicolon
  // stays: "[1 2; 3 4]" becomes "[1, 2; 3, 4]". The new text is built apart, so that the look back
  // at i - 1 sees the original bytes.
  for (size_t i = 0; i < o.out.size(); ++i)
    s += o.out[i] == ' ' && i > 0 && o.out[i - 1] >= '0' && o.out[i - 1] <= '9'
             ? ", "
             : o.out.substr(i, 1);
  o.out = s;
}
// The semicolon stays at the end of its line and the newline takes the place of the blank: "[1 2;
// 3 4]\n" becomes "[1 2;\n3 4]\n".
void rows_on_lines(outcome_t& o) {
  if (result(o)) o.out = replace_all(o.out, "; ", ";\n");
}
void empty_written_blank(outcome_t& o) {
  if (result(o) && o.out == "[]\n") o.out = "[ ]\n";
}
// An n x 1 result written as 1 x n, and the other way round.
void column_as_row(outcome_t& o) {
  // Without "; " the result has fewer than two rows, so there is no column to turn.
  if (!result(o) || o.out.find("; ") == std::string::npos) return;
  // With the blanks after the semicolons gone, any blank left stands between two numbers of one
  // row. "[1; 2]\n" becomes "[1;2]\n", which has none, and then "[1 2]\n"; "[1 2; 3 4]\n" keeps
  // some and so stays as it was.
  const std::string rows = replace_all(o.out, "; ", ";");
  if (rows.find(' ') == std::string::npos) o.out = replace_all(rows, ";", " ");  // one number a row
}
void row_as_column(outcome_t& o) {
  // A semicolon means more than one row, which is left alone. "[1 2 3]\n" becomes "[1; 2; 3]\n"; a
  // single number or "[]" has no blank and comes out the same.
  if (result(o) && o.out.find(';') == std::string::npos) o.out = replace_all(o.out, " ", "; ");
}
void error_on_stdout(outcome_t& o) {
  // Both streams trade places and the status stays, so the prediction differs from the reference
  // only in where the message stands.
  if (rejection(o)) std::swap(o.out, o.err);
}
// The status is a parameter here, and the table wraps each value in a lambda of its own: fault_t
// holds plain function pointers, to which a lambda that captured the status would not convert.
void error_status(outcome_t& o, int status) {
  if (rejection(o)) o.status = status;
}
void error_without_newline(outcome_t& o) {
  // The test for an empty message comes first because pop_back on an empty string is undefined.
  if (rejection(o) && !o.err.empty()) o.err.pop_back();
}

using r = reading_t;

// The last three members of each entry are the reading, the input and the output change; a null
// one leaves that step as the model does it. A position in this table is a fault's identity in
// fault_set_t and in the results of the searches, so adding or moving an entry renumbers those
// after it, and also changes which of two matching faults is found first. The first group must not
// be null, as shows_group compares it without a test; a second one left out is null.
const std::vector<fault_t> faults = {
    // products
    {"elementwise-product",
     "multiplies element by element instead of as matrices",
     {"products", "shapes"},
     [](r& x) { x.product = product_t::elementwise; },
     nullptr,
     nullptr},
    {"product-shape-swapped",
     "swaps the row and column counts of a product's result",
     {"products"},
     [](r& x) { x.product = product_t::shape_swapped; },
     nullptr,
     nullptr},
    {"product-check-reversed",
     "checks a product's sizes the wrong way round: the rows of the first against the columns of "
     "the second",
     {"products", "mismatch"},
     [](r& x) { x.product_check = product_check_t::outer; },
     nullptr,
     nullptr},
    // precedence, associativity
    {"no-precedence",
     "evaluates without operator precedence (strictly left to right)",
     {"precedence"},
     [](r& x) { x.precedence = false; },
     nullptr,
     nullptr},
    {"minus-from-the-right",
     "evaluates - from the right: A-B-C as A-(B-C), A-B+C as A-(B+C)",
     {"associativity"},
     [](r& x) { x.sums = sums_t::right; },
     nullptr,
     nullptr},
    {"sticky-minus",
     "subtracts every term after a -: A-B+C as A-B-C",
     {"associativity"},
     [](r& x) { x.sums = sums_t::sticky_minus; },
     nullptr,
     nullptr},
    // numbers and arithmetic
    {"wide-arithmetic",
     "computes in 64 bits: sums and products do not wrap at 32 bits",
     {"wrapping"},
     [](r& x) { x.arith = arithmetic_t::wide64; },
     nullptr,
     nullptr},
    {"wide-numbers",
     "reads and computes numbers in 64 bits: nothing wraps at 32 bits",
     {"wrapping", "big-numbers"},
     [](r& x) { x.arith = arithmetic_t::wide_input; },
     nullptr,
     nullptr},
    {"saturating-arithmetic",
     "clamps sums and products at the 32-bit limits instead of wrapping",
     {"wrapping"},
     [](r& x) { x.arith = arithmetic_t::saturate32; },
     nullptr,
     nullptr},
    {"big-numbers-clamped",
     "clamps a number beyond 32 bits to the 32-bit range; the reference keeps its low 32 bits",
     {"big-numbers"},
     [](r& x) { x.big = big_t::clamp32; },
     nullptr,
     nullptr},
    {"big-numbers-rejected",
     "rejects a number beyond 32 bits, which the reference reads",
     {"big-numbers"},
     [](r& x) { x.big = big_t::reject; },
     nullptr,
     nullptr},
    {"digits-in-32-bits",
     "reads a number digit by digit in 32 bits: beyond 64 bits the reference reads the largest "
     "64-bit value",
     {"big-numbers"},
     [](r& x) { x.big = big_t::digits32; },
     nullptr,
     nullptr},
    // names
    {"letters-to-j",
     "takes only the letters A to J for names",
     {"letters"},
     [](r& x) { x.last_letter = 'J'; },
     nullptr,
     nullptr},
    {"no-letter-z",
     "takes the letters A to Y for names: Z is none",
     {"letters"},
     [](r& x) { x.last_letter = 'Y'; },
     nullptr,
     nullptr},
    {"lowercase-names",
     "accepts lowercase letters as names, which the reference rejects",
     {"names"},
     [](r& x) { x.names = names_t::lowercase_too; },
     nullptr,
     nullptr},
    {"lowercase-as-capitals",
     "reads a lowercase name as its capital letter",
     {"names"},
     nullptr,
     capitals,
     nullptr},
    {"names-from-a",
     "takes every byte from 'A' up for a name ('_', bytes above 127, ...)",
     {"names"},
     [](r& x) { x.names = names_t::from_a; },
     nullptr,
     nullptr},
    // number forms
    {"no-plus-sign",
     "rejects a + sign before a number, which the reference accepts",
     {"number-forms"},
     [](r& x) { x.plus_sign = false; },
     nullptr,
     nullptr},
    {"octal-zeros",
     "reads a number with leading zeros as octal (as %i does)",
     {"number-forms"},
     [](r& x) { x.octal = true; },
     nullptr,
     nullptr},
    {"no-minus-sign",
     "rejects a negative number",
     {"number-forms", "big-numbers"},
     [](r& x) { x.minus_sign = false; },
     nullptr,
     nullptr},
    {"sign-then-blank",
     "accepts a blank between a sign and its digits, which the reference rejects",
     {"number-forms"},
     [](r& x) { x.sign_then_blank = true; },
     nullptr,
     nullptr},
    // blanks
    {"no-blank-before-name",
     "rejects blanks before the name of a definition",
     {"blanks"},
     [](r& x) { x.blank_before_name = false; },
     nullptr,
     nullptr},
    {"no-blank-before-equals",
     "rejects blanks between a name and its =",
     {"blanks"},
     [](r& x) { x.blank_before_equals = false; },
     nullptr,
     nullptr},
    {"no-blank-after-equals",
     "rejects blanks between = and [",
     {"blanks"},
     [](r& x) { x.blank_after_equals = false; },
     nullptr,
     nullptr},
    {"no-blank-after-bracket",
     "rejects blanks after ] at the end of a definition",
     {"blanks"},
     [](r& x) { x.blank_after_bracket = false; },
     nullptr,
     nullptr},
    {"no-tab-in-definitions",
     "takes a tab in the definitions for no blank",
     {"blanks"},
     [](r& x) { x.tab_is_blank = false; },
     nullptr,
     nullptr},
    {"blank-line-not-empty",
     "only an empty line ends the definitions; for the reference a line of blanks does too",
     {"blanks"},
     [](r& x) { x.blank_line_ends_definitions = false; },
     nullptr,
     nullptr},
    {"no-blank-in-expression",
     "rejects blanks or tabs in the expression, which the reference accepts",
     {"expression-blanks"},
     [](r& x) { x.blanks_in_expression = false; },
     nullptr,
     nullptr},
    {"no-tab-in-expression",
     "takes a tab in the expression for no blank",
     {"expression-blanks"},
     [](r& x) { x.tab_in_expression = false; },
     nullptr,
     nullptr},
    // line breaks
    {"no-newline-in-brackets",
     "rejects a definition over several lines, which the reference accepts",
     {"multiline"},
     [](r& x) { x.numbers_over_lines = false; },
     nullptr,
     nullptr},
    {"expression-one-line",
     "reads the expression as one line: a newline ends it",
     {"multiline"},
     [](r& x) { x.expression_over_lines = false; },
     nullptr,
     nullptr},
    {"newlines-in-definition-head",
     "accepts line breaks between a name, its = and its [, which the reference rejects",
     {"multiline"},
     [](r& x) { x.newlines_in_head = true; },
     nullptr,
     nullptr},
    {"newline-after-operator",
     "accepts a line break after an operator, which the reference rejects",
     {"multiline"},
     [](r& x) { x.newline_after_operator = true; },
     nullptr,
     nullptr},
    {"empty-lines-before-expression",
     "skips empty lines before the expression, which the reference rejects",
     {"multiline"},
     [](r& x) { x.newlines_before_expression = true; },
     nullptr,
     nullptr},
    // carriage returns
    {"no-carriage-return-in-brackets",
     "rejects a carriage return inside the brackets, which the reference reads as white space",
     {"carriage-returns"},
     [](r& x) { x.carriage_return_in_brackets = false; },
     nullptr,
     nullptr},
    {"carriage-return-as-blank",
     "takes a carriage return for a blank everywhere; the reference rejects one at a line's end",
     {"carriage-returns"},
     nullptr,
     carriage_returns_as_blanks,
     nullptr},
    {"carriage-return-line-empty",
     "takes a line of a carriage return for the empty line",
     {"carriage-returns"},
     nullptr,
     carriage_return_line_empty,
     nullptr},
    // empty matrices
    {"no-empty-brackets",
     "rejects [], the empty matrix",
     {"empty"},
     [](r& x) { x.empty_brackets = false; },
     nullptr,
     nullptr},
    {"only-bare-empty",
     "rejects [ ] and [;], which the reference reads as the empty matrix",
     {"empty"},
     [](r& x) { x.blank_empty = false; },
     nullptr,
     nullptr},
    {"semicolon-two-rows",
     "reads [;] as a matrix of two empty rows",
     {"empty"},
     [](r& x) { x.semicolon_rows = true; },
     nullptr,
     nullptr},
    {"crash-on-empty-matrix",
     "crashes (SIGFPE) on an empty matrix: divides by its column count",
     {"empty"},
     [](r& x) { x.empty_crashes = true; },
     nullptr,
     nullptr},
    // shapes, sizes
    {"column-as-row",
     "writes an n x 1 result as 1 x n",
     {"shapes"},
     nullptr,
     nullptr,
     column_as_row},
    {"row-as-column",
     "writes a 1 x n result as n x 1",
     {"shapes"},
     nullptr,
     nullptr,
     row_as_column},
    {"fixed-10x10",
     "keeps matrices in fixed 10 x 10 arrays: rejects one larger than 10 x 10",
     {"large"},
     [](r& x) { x.max_side = 10; },
     nullptr,
     nullptr},
    {"last-definition",
     "uses the last definition of a repeated letter; the reference uses the first",
     {"redefinition"},
     [](r& x) { x.redefinition = redefinition_t::last; },
     nullptr,
     nullptr},
    {"redefinition-rejected",
     "rejects a letter defined twice; the reference uses its first definition",
     {"redefinition"},
     [](r& x) { x.redefinition = redefinition_t::rejected; },
     nullptr,
     nullptr},
    {"sums-by-count",
     "compares the sizes of a sum by their element counts alone",
     {"mismatch"},
     [](r& x) { x.sums_by_count = true; },
     nullptr,
     nullptr},
    {"product-sizes-unchecked",
     "does not check a product's sizes: crashes (SIGSEGV) on a product that does not fit",
     {"mismatch"},
     [](r& x) { x.product_check = product_check_t::none; },
     nullptr,
     nullptr},
    // malformed definitions and rows
    {"no-equals-needed",
     "accepts a definition without its =",
     {"malformed"},
     [](r& x) { x.equals_needed = false; },
     nullptr,
     nullptr},
    {"no-open-bracket-needed",
     "accepts a definition without its [",
     {"malformed"},
     [](r& x) { x.open_bracket_needed = false; },
     nullptr,
     nullptr},
    {"rest-of-line-ignored",
     "ignores what follows ] on its line (a carriage return too), which the reference rejects",
     {"malformed", "carriage-returns"},
     [](r& x) { x.rest_of_line_read = false; },
     nullptr,
     nullptr},
    {"rows-unchecked",
     "does not check that every row is as long as the first",
     {"rows"},
     [](r& x) { x.rows_checked = false; },
     nullptr,
     nullptr},
    {"empty-rows-ignored",
     "ignores an empty row: [1 2;] as [1 2]",
     {"rows"},
     [](r& x) { x.empty_rows_ignored = true; },
     nullptr,
     nullptr},
    {"commas-as-blanks",
     "reads commas between numbers as blanks",
     {"rows"},
     nullptr,
     commas_as_blanks,
     nullptr},
    {"decimals-cut",
     "reads a number such as 2.5 as its whole part",
     {"rows"},
     nullptr,
     decimals_cut,
     nullptr},
    // malformed expressions
    {"leading-sign",
     "accepts a sign before the first name of the expression",
     {"bad-expression"},
     [](r& x) { x.leading_sign = true; },
     nullptr,
     nullptr},
    {"stops-at-junk",
     "ends the expression at a character that is no operator (such as ';' or a second name)",
     {"bad-expression"},
     [](r& x) { x.stops_at_junk = true; },
     nullptr,
     nullptr},
    {"trailing-operator-ignored",
     "ignores an operator at the end of the expression",
     {"bad-expression"},
     [](r& x) { x.trailing_operator_ignored = true; },
     nullptr,
     nullptr},
    // the end of the input
    {"needs-final-newline",
     "rejects an expression without its final newline, which the reference accepts",
     {"input-end"},
     [](r& x) { x.expression_needs_newline = true; },
     nullptr,
     nullptr},
    {"hangs-at-end-of-input",
     "hangs at the end of the input: loops for ever where the input ends inside a definition",
     {"input-end"},
     [](r& x) { x.input_end = input_end_t::hangs; },
     nullptr,
     nullptr},
    {"crash-at-end-of-input",
     "crashes (SIGSEGV) where the input ends inside a definition",
     {"input-end"},
     [](r& x) { x.input_end = input_end_t::crashes; },
     nullptr,
     nullptr},
    // the result line
    {"no-final-newline",
     "the result line lacks its final newline",
     {"format"},
     nullptr,
     nullptr,
     no_final_newline},
    {"extra-newline",
     "an extra newline after the result line",
     {"format"},
     nullptr,
     nullptr,
     extra_newline},
    {"carriage-return-in-result",
     "a carriage return before the newline of the result line",
     {"format"},
     nullptr,
     nullptr,
     carriage_return_at_end},
    {"blank-at-end",
     "a blank at the end of the result line",
     {"format"},
     nullptr,
     nullptr,
     blank_at_end},
    {"no-blank-after-semicolon",
     "writes no blank after ; in the result line",
     {"format"},
     nullptr,
     nullptr,
     no_blank_after_semicolon},
    {"blanks-inside-brackets",
     "writes blanks inside the brackets of the result line",
     {"format"},
     nullptr,
     nullptr,
     blanks_inside_brackets},
    {"commas-in-result",
     "writes commas between the numbers of the result line",
     {"format"},
     nullptr,
     nullptr,
     commas_between_numbers},
    {"rows-on-lines",
     "writes each row of the result on a line of its own",
     {"format"},
     nullptr,
     nullptr,
     rows_on_lines},
    {"empty-written-blank",
     "writes the empty matrix as [ ]",
     {"format"},
     nullptr,
     nullptr,
     empty_written_blank},
    // the error report
    {"error-on-stdout",
     "writes the error message on standard output instead of standard error",
     {"error-report"},
     nullptr,
     nullptr,
     error_on_stdout},
    {"error-status-1",
     "only the exit status differs: 1 where the reference exits with 100",
     {"error-report"},
     nullptr,
     nullptr,
     [](outcome_t& o) { error_status(o, 1); }},
    {"error-status-0",
     "only the exit status differs: 0 where the reference exits with 100",
     {"error-report"},
     nullptr,
     nullptr,
     [](outcome_t& o) { error_status(o, 0); }},
    {"error-without-newline",
     "the error message lacks its final newline",
     {"error-report"},
     nullptr,
     nullptr,
     error_without_newline},
    {"undefined-as-empty",
     "takes a name that no definition gave for the empty matrix",
     {"error-report"},
     [](r& x) { x.undefined_empty = true; },
     nullptr,
     nullptr},
};

}  // namespace

// The table is constant and lives until the program ends, so positions and references into it may
// be kept.
const std::vector<fault_t>& catalogue() { return faults; }

size_t fault_index(const std::string& name) {
  // The bound is tested before the entry is read, so an unknown name ends the loop at
  // faults.size(). A caller must check for that value before using it as a position.
  size_t i = 0;
  while (i < faults.size() && name != faults[i].name) ++i;
  return i;
}

bool predicted_run(const fault_t& f, const std::string& text, run_t& run) {
  // A reading as constructed stands for the reference's own; the fault changes just the members it
  // is about, and a fault without a reading leaves it whole.
  reading_t reading;
  if (f.reading) f.reading(reading);
  // The change of the text comes before the evaluation, so the model never sees the original
  // bytes: for lowercase-as-capitals it is given "A" where the input has "a".
  const model_result_t m = model_evaluate(f.input ? f.input(text) : text, reading);
  // On this way out run is left as the caller passed it, so it may be read only after true.
  if (m.gave_up) return false;
  // The caller's run may hold values of an earlier one; it is cleared so that members not set
  // here, such as output_exceeded, start from their defaults.
  run = run_t{};
  run.outcome = model_outcome(m);
  run.time_exceeded = m.hangs;
  // The change of the output comes last and works on the outcome already computed, so its own
  // guards, result and rejection, see what the model predicted.
  if (f.output) f.output(run.outcome);
  return true;
}

bool explains(const fault_t& f, const std::string& text, const run_t& actual) {
  run_t p;
  if (!predicted_run(f, text, p)) return false;
  // For a predicted endless loop it is enough that the run hit the time limit; what it wrote until
  // then is not compared.
  if (p.time_exceeded) return actual.time_exceeded;
  // From here on the prediction is a run that ends by itself, so one that was cut off, by time or
  // by the amount of its output, cannot match it.
  if (actual.time_exceeded || actual.output_exceeded) return false;
  // For a predicted crash the signal alone decides: a predicted SIGFPE does not explain a SIGSEGV,
  // but differing output before the same signal does no harm.
  if (p.outcome.signal) return actual.outcome.signal == p.outcome.signal;
  return same_outcome(p.outcome, actual.outcome);
}

bool shows_group(const std::string& group, const std::string& text) {
  auto costs = [&](const fault_t& f) {
    // The second group is tested for null first, because comparing a string with a null pointer is
    // undefined.
    return group == f.groups[0] || (f.groups[1] && group == f.groups[1]);
  };
  // Must come before the search: with no fault to try, the loop below would find nothing and
  // return false, as if the construct were gone.
  if (std::none_of(faults.begin(), faults.end(), costs)) return true;
  const model_result_t own = model_evaluate(text, reading_t{});
  // Without the model's own outcome there is nothing to compare the faults with, so the construct
  // does not count as shown.
  if (own.gave_up) return false;
  const outcome_t right = model_outcome(own);
  for (const fault_t& f : faults) {
    run_t p;
    // The order of the conditions matters: predicted_run fills p, and judge_run may look at it
    // only if that succeeded. The prediction is judged like a real program's run against the
    // model's outcome, and one fault that fails is enough to return.
    if (costs(f) && predicted_run(f, text, p) && judge_run(right, p) != verdict_t::ok) return true;
  }
  return false;
}

namespace {

// Whether the model's own reading gives `expected` and the run fails:
// only then can a fault explain it.
bool explainable(const std::string& text, const outcome_t& expected, const run_t& actual) {
  // A run that passes has nothing to explain; asking this first also saves the evaluation below.
  if (judge_run(expected, actual) == verdict_t::ok) return false;
  const model_result_t own = model_evaluate(text, reading_t{});
  // Where the model gives up or differs from the expected outcome, a match with one of its
  // predictions would prove nothing, so no fault is charged.
  return !own.gave_up && same_outcome(model_outcome(own), expected);
}

}  // namespace

fault_set_t explaining_faults(const std::string& text, const outcome_t& expected,
                              const run_t& actual) {
  // The set starts with every bit off, so a run that cannot be explained returns the empty set.
  fault_set_t set;
  if (!explainable(text, expected, actual)) return set;
  // The second bound keeps the index inside the bitset, so entries from position faults_at_most on
  // would not be recorded here, though explaining_fault would still try them. Unlike that search
  // this one does not stop at a match, so each entry costs an evaluation by the model.
  for (size_t i = 0; i < faults.size() && i < faults_at_most; ++i)
    set[i] = explains(faults[i], text, actual);
  return set;
}

uint32_t first_fault(const fault_set_t& set) {
  // Bits are positions in the catalogue, so the lowest one set is the fault that the diagnosis
  // would try first: for a set of 3 and 7 the result is 3.
  for (size_t i = 0; i < set.size(); ++i)
    if (set[i]) return static_cast<uint32_t>(i);
  return no_fault;
}

uint32_t explaining_fault(const std::string& text, const outcome_t& expected, const run_t& actual,
                          const fault_filter_t& allowed) {
  if (!explainable(text, expected, actual)) return no_fault;
  // The filter is asked before explains, which spares the model's evaluation for a fault that is
  // not allowed; an empty filter allows every one. Without a filter the result is the same as
  // first_fault of explaining_faults, as long as the catalogue has no more than faults_at_most
  // entries, but the search stops at the first match.
  for (size_t i = 0; i < faults.size(); ++i)
    if ((!allowed || allowed(static_cast<uint32_t>(i))) && explains(faults[i], text, actual))
      return static_cast<uint32_t>(i);
  return no_fault;
}
