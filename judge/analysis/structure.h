// The parts of an instance text, found leniently, so that the shrinker can
// cut it along its structure: the definitions with their rows of numbers,
// the line that ends them, the names and operators of the expression.
// Whatever fits no part is left alone (and cut by the plain text passes).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// White space as the reader of the language skips it: blank, tab, newline,
// vertical tab, form feed, carriage return.
inline bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

struct span_t {
  size_t begin = 0, end = 0;
};

struct definition_t {
  span_t whole;                           // the definition's lines, their newline included
  size_t name_at = std::string::npos;     // the letter that names it, if it is one
  bool rectangular = false;               // the brackets hold rows of equal length, nothing else
  span_t body;                            // between '[' and ']', when rectangular
  std::vector<std::vector<span_t>> rows;  // the number tokens, when rectangular
};

struct expr_item_t {
  size_t at;
  char c;  // a capital letter, '+', '-' or '*'
};

struct structure_t {
  std::vector<definition_t> defs;
  size_t expr_begin = std::string::npos;  // after the line that ends the definitions
  std::vector<expr_item_t> items;         // letters and operators of the expression
  // The items alternate name, operator, name ... and nothing else stands
  // in the expression but white space.
  bool expr_regular = false;
  // Every definition is rectangular and named, and the expression regular.
  bool regular = false;
};

structure_t parse_structure(const std::string& text);

// The text with every span of `edits` (not overlapping, in any order)
// replaced by its text.
struct edit_t {
  span_t span;
  std::string with;
};
std::string apply_edits(const std::string& text, std::vector<edit_t> edits);

// The numbers of rows [r0, r1) and columns [c0, c1) of a rectangular
// matrix `m` of `text`, as a matrix body in canonical form: "n n; n n".
std::string matrix_body(const std::string& text, const definition_t& m, size_t r0, size_t r1,
                        size_t c0, size_t c1);

// The text with every rectangular matrix of `s` (its structure) cut to its
// first rows and columns: `size` gets a matrix's row and column counts and
// may lower them. The text itself when no matrix is cut.
using matrix_size_t = std::function<void(size_t& rows, size_t& cols)>;
std::string cut_matrices(const std::string& text, const structure_t& s, const matrix_size_t& size);
