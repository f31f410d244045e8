#include "oracles/model.h"

#include <csignal>
#include <cstdint>
#include <vector>

#include "input_error.h"

namespace {

// Lies outside 0 to 255, so no input byte can be confused with it.
constexpr int end_of_input = -1;
// Beyond this many multiply-adds or elements the evaluator gives up.
constexpr uint64_t max_work = uint64_t{1} << 26;

// `v` holds rows * cols elements, with element (i, j) at i * cols + j. An empty matrix is 0x0.
struct model_matrix_t {
  int64_t rows = 0, cols = 0;
  std::vector<int64_t> v;  // row-major
};

std::string size_text(const model_matrix_t& m) {
  return std::to_string(m.rows) + "x" + std::to_string(m.cols);
}

// The end of the input must be handled first, because the hex branch indexes `hex` with c >> 4 and
// needs a value from 0 to 255. Byte 27 is shown as \x1b.
std::string char_text(int c) {
  if (c == end_of_input) return "the end of the input";
  if (c == '\n') return "a newline";
  if (c == '\r') return "a carriage return";
  if (c == '\t') return "a tab";
  if (c == ' ') return "a blank";
  if (c < 32 || c > 126) {
    static const char hex[] = "0123456789abcdef";
    return std::string("the byte \\x") + hex[c >> 4] + hex[c & 15];
  }
  return std::string("'") + static_cast<char>(c) + "'";
}

// The input read byte by byte, with its line number.
class scanner_t {
 public:
  explicit scanner_t(const std::string& text) : t_(text) {}

  int get() {
    if (pos_ >= t_.size()) return end_of_input;
    int c = static_cast<unsigned char>(t_[pos_++]);
    if (c == '\n') ++line_no_;
    return c;
  }
  void unget() {
    --pos_;
    if (t_[pos_] == '\n') --line_no_;
  }
  // Spaces and tabs (tabs unless `tabs` is false), and what follows them.
  int skip_blanks(bool tabs = true) {
    int c;
    do c = get();
    while (c == ' ' || (tabs && c == '\t'));
    return c;
  }
  int line_no() const { return line_no_; }
  size_t pos() const { return pos_; }
  // Nothing but white space from here to the end.
  bool rest_blank() const {
    for (size_t i = pos_; i < t_.size(); ++i)
      if (t_[i] != ' ' && (t_[i] < '\t' || t_[i] > '\r')) return false;
    return true;
  }
  const std::string& text() const { return t_; }

 private:
  const std::string& t_;
  size_t pos_ = 0;
  int line_no_ = 1;
};

// What one "%d" conversion (as the reading reads it) found.
enum class number_t { value, none, beyond_32_bits };

// The white space a number may follow, as the reading takes it.
bool number_space(int c, const reading_t& r) {
  if (c == '\t') return r.tab_is_blank;
  if (c == '\r') return r.carriage_return_in_brackets;
  return c == ' ' || (c >= '\n' && c <= '\f');
}

// A number's magnitude into a value as the reading keeps it.
number_t value_of(uint64_t mag, bool over, uint32_t low, bool neg, const reading_t& r,
                  int64_t& value) {
  const uint64_t limit = neg ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  if (over || mag > limit) mag = limit;
  const int64_t wide = neg ? static_cast<int64_t>(0 - mag) : static_cast<int64_t>(mag);
  const bool fits = wide >= INT32_MIN && wide <= INT32_MAX;
  if (r.arith == arithmetic_t::wide_input) {
    value = wide;
  } else if (r.big == big_t::reject && !fits) {
    return number_t::beyond_32_bits;
  } else if (r.big == big_t::clamp32) {
    value = wide < INT32_MIN ? INT32_MIN : wide > INT32_MAX ? INT32_MAX : wide;
  } else if (r.big == big_t::digits32) {
    value = static_cast<int32_t>(neg ? 0u - low : low);
  } else {
    value = static_cast<int32_t>(static_cast<uint32_t>(wide));
  }
  return number_t::value;
}

// One "%d" conversion: white space of every kind, an optional sign (which
// stays consumed when no digit follows), decimal digits; the value is
// clamped to 64 bits, then (for 32-bit readings) cut to its low 32 bits.
// The reading may skip less white space, refuse a sign, skip blanks after
// one, read leading zeros as octal or numbers beyond 32 bits otherwise.
number_t read_number(scanner_t& in, const reading_t& r, int64_t& value, bool& newline_seen) {
  int c;
  for (c = in.get(); number_space(c, r); c = in.get())
    if (c == '\n') newline_seen = true;
  bool neg = false;
  if ((c == '+' && r.plus_sign) || (c == '-' && r.minus_sign)) {
    neg = c == '-';
    c = r.sign_then_blank ? in.skip_blanks() : in.get();
  }
  if (c < '0' || c > '9') {
    if (c != end_of_input) in.unget();
    return number_t::none;
  }
  const unsigned base = r.octal && c == '0' ? 8 : 10;
  uint64_t mag = 0;
  uint32_t low = 0;
  bool over = false;
  for (; c >= '0' && c < '0' + static_cast<int>(base); c = in.get()) {
    const unsigned d = static_cast<unsigned>(c - '0');
    low = low * base + d;
    if (mag > (UINT64_MAX - d) / base)
      over = true;
    else
      mag = mag * base + d;
  }
  if (c != end_of_input) in.unget();
  return value_of(mag, over, low, neg, r, value);
}

int64_t clamp32(int64_t v) { return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v; }

// x + y, or the sum of products, as the reading's arithmetic keeps it.
int64_t fit(uint64_t v, arithmetic_t arith) {
  return arith == arithmetic_t::wrap32 ? static_cast<int32_t>(static_cast<uint32_t>(v))
                                       : static_cast<int64_t>(v);
}

// a * b, whose sizes fit.
model_matrix_t product(const model_matrix_t& a, const model_matrix_t& b, arithmetic_t arith) {
  model_matrix_t p;
  p.rows = a.rows;
  p.cols = b.cols;
  p.v.assign(static_cast<size_t>(p.rows * p.cols), 0);
  for (int64_t i = 0; i < a.rows; ++i)
    for (int64_t j = 0; j < b.cols; ++j) {
      uint64_t s = 0;
      int64_t saturated = 0;
      for (int64_t k = 0; k < a.cols; ++k) {
        const int64_t x = a.v[size_t(i * a.cols + k)], y = b.v[size_t(k * b.cols + j)];
        s += static_cast<uint64_t>(x) * static_cast<uint64_t>(y);
        saturated = clamp32(saturated + clamp32(x * y));
      }
      p.v[size_t(i * p.cols + j)] = arith == arithmetic_t::saturate32 ? saturated : fit(s, arith);
    }
  return p;
}

// a + b or a - b into a, element by element over a's elements.
void add(model_matrix_t& a, const model_matrix_t& b, int op, arithmetic_t arith) {
  for (size_t i = 0; i < a.v.size(); ++i) {
    const int64_t x = a.v[i], y = b.v[i];
    if (arith == arithmetic_t::saturate32)
      a.v[i] = clamp32(op == '-' ? x - y : x + y);
    else
      a.v[i] = fit(op == '-' ? static_cast<uint64_t>(x) - static_cast<uint64_t>(y)
                             : static_cast<uint64_t>(x) + static_cast<uint64_t>(y),
                   arith);
  }
}

// -a, as the reading's arithmetic keeps it.
void negate(model_matrix_t& a, arithmetic_t arith) {
  model_matrix_t zero = a;
  for (auto& x : zero.v) x = 0;
  add(zero, a, '-', arith);
  a = zero;
}

std::string sum_text(const model_matrix_t& a, const model_matrix_t& b, int op) {
  return std::string(op == '-' ? "a difference" : "a sum") + " of a " + size_text(a) + " and a " +
         size_text(b) + " matrix";
}

std::string line(const model_matrix_t& m) {
  std::string s = "[";
  for (int64_t i = 0; i < m.rows; ++i) {
    for (int64_t j = 0; j < m.cols; ++j) {
      if (i || j) s += ' ';
      s += std::to_string(m.v[size_t(i * m.cols + j)]);
    }
    if (i + 1 < m.rows) s += ';';
  }
  return s + "]\n";
}

// Why an input is not acceptable, once: the first reason found counts,
// with the line the scanner is on; and how the program ends there.
struct rejection_t {
  std::string reason;
  reason_kind_t kind = reason_kind_t::none;
  int line = 0;
  bool gave_up = false, hangs = false;
  int crash_signal = 0;
};

using table_t = std::vector<std::pair<int, model_matrix_t>>;

// The definitions, each `X=[...]` on its line, up to the line that ends them.
class definitions_t {
 public:
  definitions_t(scanner_t& in, const reading_t& r, rejection_t& why, table_t& table)
      : in_(in), r_(r), why_(why), table_(table) {}

  bool read() {
    for (;;) {
      int c = in_.get();
      bool blanks = false;
      for (; c == ' ' || (c == '\t' && r_.tab_is_blank); c = in_.get()) blanks = true;
      if (c == '\n' && (!blanks || r_.blank_line_ends_definitions)) return true;
      if (blanks && !r_.blank_before_name && c != '\n')
        return fail("a blank before the name of a definition");
      if (!definition(c)) return false;
    }
  }

  bool fail(const std::string& why, reason_kind_t kind = reason_kind_t::form) {
    if (why_.reason.empty()) {
      why_.reason = "line " + std::to_string(in_.line_no()) + ": " + why;
      why_.kind = kind;
      why_.line = in_.line_no();
    }
    return false;
  }

 private:
  bool is_name(int c) const {
    if (r_.names == names_t::from_a) return c >= 'A';
    if (r_.names == names_t::lowercase_too && c >= 'a' && c <= 'z') return true;
    return c >= 'A' && c <= r_.last_letter;
  }

  // The end of the input inside a definition, as the reading meets it.
  bool ends_inside(const std::string& why) {
    if (r_.input_end == input_end_t::hangs) why_.hangs = true;
    if (r_.input_end == input_end_t::crashes) why_.crash_signal = SIGSEGV;
    return fail(why);
  }

  // The next byte of a definition's head (the letter, '=', '['), after
  // blanks that may stand there or not.
  int head(bool blank_allowed, bool& bad_blank) {
    int c = in_.get();
    bool blanks = false;
    for (; c == ' ' || (c == '\t' && r_.tab_is_blank) || (c == '\n' && r_.newlines_in_head);
         c = in_.get())
      blanks = true;
    bad_blank = blanks && !blank_allowed;
    return c;
  }

  // definition = letter blanks '=' blanks '[' row { ';' row } ']' blanks '\n'
  bool definition(int c) {
    if (!is_name(c))
      return fail(c == end_of_input
                      ? "the input ends before the empty line"
                      : char_text(c) + " where a definition or the empty line should begin");
    const int name = c;
    const std::string who =
        std::string("the definition of ") +
        (c > ' ' && c < 127 ? std::string(1, static_cast<char>(c)) : char_text(c)) + ": ";
    bool bad = false;
    c = head(r_.blank_before_equals, bad);
    if (bad) return fail(who + "a blank before '='");
    if (c == end_of_input) return ends_inside(who + "the input ends where '=' should follow");
    if (c != '=' && r_.equals_needed) return fail(who + char_text(c) + " where '=' should follow");
    if (c == '=') c = head(r_.blank_after_equals, bad);
    if (bad) return fail(who + "a blank after '='");
    if (c == end_of_input) return ends_inside(who + "the input ends where '[' should follow");
    if (c != '[' && r_.open_bracket_needed)
      return fail(who + char_text(c) + " where '[' should follow");
    if (c != '[') in_.unget();
    model_matrix_t m;
    return matrix(who, m) && after_bracket(who) && define(name, m);
  }

  // The numbers up to and with ']'.
  bool matrix(const std::string& who, model_matrix_t& m);
  // What follows ']' up to the newline.
  bool after_bracket(const std::string& who) {
    if (!r_.rest_of_line_read) {
      int c;
      do c = in_.get();
      while (c != '\n' && c != end_of_input);
      return c == '\n' || ends_inside(who + "the input ends after ']'");
    }
    int c = in_.get();
    bool blanks = false;
    for (; c == ' ' || (c == '\t' && r_.tab_is_blank); c = in_.get()) blanks = true;
    if (blanks && !r_.blank_after_bracket) return fail(who + "a blank after ']'");
    if (c == end_of_input) return ends_inside(who + "the input ends after ']'");
    return c == '\n' || fail(who + char_text(c) + " after ']'");
  }

  bool define(int name, const model_matrix_t& m) {
    if (r_.max_side && (m.rows > r_.max_side || m.cols > r_.max_side))
      return fail("a matrix of more than " + std::to_string(r_.max_side) + " rows or columns");
    for (auto& d : table_) {
      if (d.first != name) continue;
      if (r_.redefinition == redefinition_t::rejected) return fail("a letter defined twice");
      if (r_.redefinition == redefinition_t::last) d.second = m;
      return true;
    }
    table_.push_back({name, m});
    return true;
  }

  // The numbers of one row; false when the reading refuses one.
  bool row(std::vector<int64_t>& v, size_t& n, bool& newline) {
    int64_t x;
    number_t got;
    for (n = 0; (got = read_number(in_, r_, x, newline)) == number_t::value; ++n) v.push_back(x);
    return got == number_t::none || fail("a number beyond 32 bits");
  }

  bool empty_matrix(const std::string& who, size_t open, size_t rows, model_matrix_t& m);

  scanner_t& in_;
  const reading_t& r_;
  rejection_t& why_;
  table_t& table_;
};

bool definitions_t::matrix(const std::string& who, model_matrix_t& m) {
  const size_t open = in_.pos();
  bool newline = false;
  std::vector<size_t> lengths(1);
  if (!row(m.v, lengths[0], newline)) return false;
  int c = in_.skip_blanks(r_.tab_is_blank);
  while (c == ';') {
    lengths.emplace_back();
    if (!row(m.v, lengths.back(), newline)) return false;
    if (r_.rows_checked && !r_.empty_rows_ignored && lengths.back() != lengths[0])
      return fail(who + "a row of " + std::to_string(lengths.back()) + " numbers, the first has " +
                  std::to_string(lengths[0]));
    c = in_.skip_blanks(r_.tab_is_blank);
  }
  if (!r_.numbers_over_lines && newline) return fail(who + "a newline inside the brackets");
  if (c == end_of_input) return ends_inside(who + "the input ends inside the brackets");
  if (c != ']') return fail(who + char_text(c) + " where ';' or ']' should follow");
  if (m.v.empty()) return empty_matrix(who, open, lengths.size(), m);
  if (r_.empty_rows_ignored)
    for (size_t k = lengths.size(); k-- > 0;)
      if (lengths[k] == 0) lengths.erase(lengths.begin() + static_cast<long>(k));
  for (size_t n : lengths)
    if (r_.rows_checked && n != lengths[0])
      return fail(who + "rows of " + std::to_string(n) + " and " + std::to_string(lengths[0]) +
                  " numbers");
  if (lengths[0] == 0) return fail(who + "a first row of no numbers");
  m.cols = static_cast<int64_t>(lengths[0]);
  m.rows = static_cast<int64_t>(m.v.size()) / m.cols;
  m.v.resize(static_cast<size_t>(m.rows * m.cols));
  if (m.rows * m.cols > static_cast<int64_t>(max_work)) {
    why_.gave_up = true;
    return fail("too large for the judge's evaluator", reason_kind_t::too_large);
  }
  return true;
}

// A matrix of no numbers: `[]`, or brackets with white space and ';' alone.
bool definitions_t::empty_matrix(const std::string& who, size_t open, size_t rows,
                                 model_matrix_t& m) {
  const bool bare = in_.pos() == open + 1;
  if (bare && !r_.empty_brackets) return fail(who + "[] holds no number");
  if (!bare && !r_.blank_empty) return fail(who + "brackets of blanks hold no number");
  if (r_.empty_crashes) {
    why_.crash_signal = SIGFPE;
    return fail(who + "no numbers: a division by zero");
  }
  m.rows = r_.semicolon_rows && rows > 1 ? static_cast<int64_t>(rows) : 0;
  return true;
}

// expression = product { ('+' | '-') product } end
class expression_t {
 public:
  expression_t(scanner_t& in, const reading_t& r, definitions_t& d, rejection_t& why,
               const table_t& table)
      : in_(in), r_(r), d_(d), why_(why), table_(table) {}

  bool evaluate(model_matrix_t& value) {
    model_matrix_t term;
    int sign = '+';
    if (!first_name(term, sign)) return false;
    if (!r_.precedence) return left_to_right(term, value);
    std::vector<model_matrix_t> terms;
    std::vector<int> ops;
    for (;;) {
      int c = follower();
      if (c == '*') {
        model_matrix_t f;
        bool ended = false;
        if (!operand(f, ended)) return false;
        if (ended) c = end_of_input;
        if (!ended && !product(term, f)) return false;
        if (!ended) continue;
      }
      if (c != '+' && c != '-' && c != end_of_input) {
        // A printable character that is no operator, as the reading may take it: the end.
        if (!r_.stops_at_junk || c <= ' ' || c >= 127)
          return d_.fail(char_text(c) + " after a name");
        c = end_of_input;
      }
      if (terms.empty() && sign == '-') negate(term, r_.arith);
      terms.push_back(term);
      if (c == end_of_input) break;
      bool ended = false;
      if (!operand(term, ended)) return false;
      if (ended) break;
      ops.push_back(c);
    }
    if (r_.expression_needs_newline && !newline_) return d_.fail("no newline after the expression");
    return combine(terms, ops, value);
  }

 private:
  // A name: the matrix it names, or (as the reading may take it) the empty one.
  bool named(int c, model_matrix_t& m) {
    for (const auto& d : table_)
      if (d.first == c) {
        m = d.second;
        return true;
      }
    if (c >= 'A' && c <= 'Z') {
      if (r_.undefined_empty) return m = model_matrix_t{}, true;
      return d_.fail(std::string("the expression names ") + static_cast<char>(c) +
                         ", which no definition gave",
                     reason_kind_t::undefined_name);
    }
    if (c == end_of_input || c == '\n')
      return d_.fail(char_text(c) + " where a name should follow" +
                     (c == '\n' ? " (after an operator)" : ""));
    return d_.fail(char_text(c) + " where a name should stand");
  }

  bool blank(int c) const {
    return r_.blanks_in_expression && (c == ' ' || (c == '\t' && r_.tab_in_expression));
  }

  // name = blanks letter (newlines too where the reading skips them)
  int before_name(bool newlines) {
    int c;
    do c = in_.get();
    while (blank(c) || (newlines && c == '\n'));
    return c;
  }
  bool name(model_matrix_t& m, bool after_operator) {
    return named(before_name(after_operator && r_.newline_after_operator), m);
  }

  bool first_name(model_matrix_t& m, int& sign) {
    int c = before_name(r_.newlines_before_expression);
    if (r_.leading_sign && (c == '+' || c == '-')) {
      sign = c;
      c = before_name(false);
    }
    return named(c, m);
  }

  // The name after '+' or '-'; `ended` where the reading takes an
  // operator at the end for no operator.
  bool operand(model_matrix_t& m, bool& ended) {
    const int c = before_name(r_.newline_after_operator);
    if (r_.trailing_operator_ignored && (c == end_of_input || (c == '\n' && in_.rest_blank()))) {
      ended = true;
      newline_ = c == '\n';
      return true;
    }
    return named(c, m);
  }

  // follower = { blank | newline } ( '+' | '-' | '*' | end )
  int follower() {
    int c;
    for (;;) {
      c = in_.get();
      if (blank(c)) continue;
      if (c == '\n') newline_ = true;
      if (c == '\n' && r_.expression_over_lines) continue;
      break;
    }
    // Read as one line: the line's end ends the expression.
    if (c == '\n' && !r_.expression_over_lines) return end_of_input;
    if (c != end_of_input) newline_ = false;
    return c;
  }

  bool product(model_matrix_t& a, const model_matrix_t& b);
  bool sum(model_matrix_t& a, const model_matrix_t& b, int op, std::string& mismatch);
  bool combine(std::vector<model_matrix_t>& terms, const std::vector<int>& ops,
               model_matrix_t& value);
  bool left_to_right(model_matrix_t& acc, model_matrix_t& value);

  scanner_t& in_;
  const reading_t& r_;
  definitions_t& d_;
  rejection_t& why_;
  const table_t& table_;
  bool newline_ = false;  // a newline since the last name
};

bool expression_t::product(model_matrix_t& a, const model_matrix_t& b) {
  const std::string what = "a product of a " + size_text(a) + " and a " + size_text(b) + " matrix";
  const bool same = a.rows == b.rows && a.cols == b.cols;
  if (r_.product == product_t::elementwise) {
    if (!same) return d_.fail(what, reason_kind_t::sizes);
    for (size_t i = 0; i < a.v.size(); ++i)
      a.v[i] = fit(static_cast<uint64_t>(a.v[i]) * static_cast<uint64_t>(b.v[i]), r_.arith);
    return true;
  }
  const bool checked_fits =
      r_.product_check == product_check_t::none ||
      (r_.product_check == product_check_t::outer ? a.rows == b.cols : a.cols == b.rows);
  if (!checked_fits) return d_.fail(what, reason_kind_t::sizes);
  if (a.cols != b.rows) {  // read outside the operands
    why_.crash_signal = SIGSEGV;
    return d_.fail(what);
  }
  if (static_cast<uint64_t>(a.rows) * static_cast<uint64_t>(a.cols) *
          static_cast<uint64_t>(b.cols) >
      max_work) {
    why_.gave_up = true;
    return d_.fail("too large for the judge's evaluator", reason_kind_t::too_large);
  }
  a = ::product(a, b, r_.arith);
  if (r_.product == product_t::shape_swapped) std::swap(a.rows, a.cols);
  if (r_.max_side && (a.rows > r_.max_side || a.cols > r_.max_side))
    return d_.fail("a result of more than " + std::to_string(r_.max_side) + " rows or columns");
  return true;
}

// a op b into a; a mismatch noted (the first only), to be reported at the
// end, as the reference reads on first.
bool expression_t::sum(model_matrix_t& a, const model_matrix_t& b, int op, std::string& mismatch) {
  const bool fits =
      r_.sums_by_count ? a.v.size() == b.v.size() : a.rows == b.rows && a.cols == b.cols;
  if (!fits) {
    if (mismatch.empty()) mismatch = sum_text(a, b, op);
    return false;
  }
  add(a, b, op, r_.arith);
  return true;
}

bool expression_t::combine(std::vector<model_matrix_t>& terms, const std::vector<int>& ops,
                           model_matrix_t& value) {
  std::string mismatch;
  if (r_.sums == sums_t::right) {
    // A-B-C as A-(B-C): each operator applies to the value of all that follows.
    value = terms.back();
    for (size_t k = ops.size(); k-- > 0;) {
      model_matrix_t left = terms[k];
      if (sum(left, value, ops[k], mismatch)) value = left;
    }
  } else {
    value = terms[0];
    bool minus = false;
    for (size_t k = 0; k < ops.size(); ++k) {
      minus = minus || ops[k] == '-';
      const int op = r_.sums == sums_t::sticky_minus && minus ? '-' : ops[k];
      sum(value, terms[k + 1], op, mismatch);
    }
  }
  return mismatch.empty() || d_.fail(mismatch, reason_kind_t::sizes);
}

// Every operator applied as it comes, from left to right.
bool expression_t::left_to_right(model_matrix_t& acc, model_matrix_t& value) {
  for (;;) {
    int c = follower();
    if (c == end_of_input) break;
    if (c != '+' && c != '-' && c != '*') return d_.fail(char_text(c) + " after a name");
    model_matrix_t f;
    if (!name(f, true)) return false;
    if (c == '*') {
      if (!product(acc, f)) return false;
    } else {
      std::string mismatch;
      if (!sum(acc, f, c, mismatch)) return d_.fail(mismatch, reason_kind_t::sizes);
    }
  }
  value = acc;
  return true;
}

}  // namespace

model_result_t model_evaluate(const std::string& text, const reading_t& reading) {
  scanner_t in(text);
  rejection_t why;
  table_t table;
  definitions_t definitions(in, reading, why, table);
  expression_t expression(in, reading, definitions, why, table);
  model_matrix_t value;
  model_result_t res;
  if (!definitions.read() || !expression.evaluate(value)) {
    res.gave_up = why.gave_up;
    res.reason = why.reason;
    res.kind = why.kind;
    res.reason_line = why.line;
    res.hangs = why.hangs;
    res.crash_signal = why.crash_signal;
    return res;
  }
  res.accepted = true;
  res.line = line(value);
  return res;
}

outcome_t model_outcome(const model_result_t& result) {
  outcome_t o;
  if (result.accepted) {
    o.out = result.line;
  } else if (result.crash_signal) {
    o.signal = result.crash_signal;
  } else if (!result.hangs) {
    o.err = kInputErrorMessage;
    o.status = kInputErrorStatus;
  }
  return o;
}
