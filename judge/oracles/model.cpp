#include "oracles/model.h"

#include <cstdint>
#include <vector>

#include "input_error.h"

namespace {

constexpr int end_of_input = -1;
// Beyond this many multiply-adds or elements the evaluator gives up.
constexpr uint64_t max_work = uint64_t{1} << 26;

struct model_matrix_t {
  int64_t rows = 0, cols = 0;
  std::vector<int64_t> v;  // row-major
};

std::string size_text(const model_matrix_t& m) {
  return std::to_string(m.rows) + "x" + std::to_string(m.cols);
}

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

// The input read byte by byte, with its line number, and its numbers as
// one "%d" conversion reads them.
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
  int skip_blanks() {
    int c;
    do c = get();
    while (c == ' ' || c == '\t');
    return c;
  }

  // One "%d" conversion: white space of every kind, an optional sign (which
  // stays consumed when no digit follows), decimal digits; the value is
  // clamped to 64 bits, then (for 32-bit readings) cut to its low 32 bits.
  bool number(int64_t& value, bool& newline_seen, bool wide) {
    int c;
    do {
      c = get();
      if (c == '\n') newline_seen = true;
    } while (c == ' ' || (c >= '\t' && c <= '\r'));
    bool neg = false;
    if (c == '+' || c == '-') {
      neg = c == '-';
      c = get();
    }
    if (c < '0' || c > '9') {
      if (c != end_of_input) unget();
      return false;
    }
    uint64_t mag = 0;
    bool over = false;
    for (; c >= '0' && c <= '9'; c = get()) {
      unsigned d = static_cast<unsigned>(c - '0');
      if (mag > (UINT64_MAX - d) / 10)
        over = true;
      else
        mag = mag * 10 + d;
    }
    if (c != end_of_input) unget();
    const uint64_t limit = neg ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    if (over || mag > limit) mag = limit;
    value = neg ? static_cast<int64_t>(0 - mag) : static_cast<int64_t>(mag);
    if (!wide) value = static_cast<int32_t>(static_cast<uint32_t>(value));
    return true;
  }

  int line_no() const { return line_no_; }

 private:
  const std::string& t_;
  size_t pos_ = 0;
  int line_no_ = 1;
};

// A value as the reading's arithmetic keeps it: wrapped to 32 bits, or 64.
int64_t fit(uint64_t v, arithmetic_t arith) {
  return arith == arithmetic_t::wrap32 ? static_cast<int32_t>(static_cast<uint32_t>(v))
                                       : static_cast<int64_t>(v);
}

// Whether a product of these sizes is beyond what the evaluator does.
bool too_much_work(const model_matrix_t& a, const model_matrix_t& b) {
  return static_cast<uint64_t>(a.rows) * static_cast<uint64_t>(a.cols) *
             static_cast<uint64_t>(b.cols) >
         max_work;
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
      for (int64_t k = 0; k < a.cols; ++k)
        s += static_cast<uint64_t>(a.v[size_t(i * a.cols + k)]) *
             static_cast<uint64_t>(b.v[size_t(k * b.cols + j)]);
      p.v[size_t(i * p.cols + j)] = fit(s, arith);
    }
  return p;
}

// a + b or a - b into a; false when the sizes differ.
bool sum(model_matrix_t& a, const model_matrix_t& b, int op, arithmetic_t arith) {
  if (a.rows != b.rows || a.cols != b.cols) return false;
  for (size_t i = 0; i < a.v.size(); ++i) {
    uint64_t x = static_cast<uint64_t>(a.v[i]), y = static_cast<uint64_t>(b.v[i]);
    a.v[i] = fit(op == '-' ? x - y : x + y, arith);
  }
  return true;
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

class evaluator_t {
 public:
  evaluator_t(const std::string& text, const reading_t& r) : in_(text), r_(r) {}

  model_result_t run() {
    model_result_t res;
    if (!definitions() || !expression()) {
      res.gave_up = gave_up_;
      res.reason = reason_;
      res.kind = kind_;
      res.reason_line = reason_line_;
      return res;
    }
    res.accepted = true;
    res.line = line(value_);
    return res;
  }

 private:
  bool fail(const std::string& why, reason_kind_t kind = reason_kind_t::form) {
    if (reason_.empty()) {
      reason_ = "line " + std::to_string(in_.line_no()) + ": " + why;
      kind_ = kind;
      reason_line_ = in_.line_no();
    }
    return false;
  }

  // definition = letter blanks '=' blanks '[' row { ';' row } ']' blanks '\n'
  bool definition(int c) {
    if (c < 'A' || c > 'Z')
      return fail(c == end_of_input
                      ? "the input ends before the empty line"
                      : char_text(c) + " where a definition or the empty line should begin");
    const char name = static_cast<char>(c);
    const std::string who = std::string("the definition of ") + name + ": ";
    if ((c = in_.skip_blanks()) != '=')
      return fail(who + char_text(c) + " where '=' should follow");
    if ((c = in_.skip_blanks()) != '[')
      return fail(who + char_text(c) + " where '[' should follow");
    model_matrix_t m;
    bool newline = false;
    auto row = [&] {
      int64_t v;
      size_t n = 0;
      while (in_.number(v, newline, r_.arith == arithmetic_t::wide_input)) {
        m.v.push_back(v);
        ++n;
      }
      return n;
    };
    const size_t cols = row();
    c = in_.skip_blanks();
    while (c == ';') {
      size_t n = row();
      if (n != cols)
        return fail(who + "a row of " + std::to_string(n) + " numbers, the first has " +
                    std::to_string(cols));
      c = in_.skip_blanks();
    }
    if (!r_.numbers_over_lines && newline) return fail(who + "a newline inside the brackets");
    if (c == end_of_input) return fail(who + "the input ends inside the brackets");
    if (c != ']') return fail(who + char_text(c) + " where ';' or ']' should follow");
    if ((c = in_.skip_blanks()) != '\n') return fail(who + char_text(c) + " after ']'");
    m.cols = static_cast<int64_t>(cols);
    m.rows = cols ? static_cast<int64_t>(m.v.size() / cols) : 0;
    if (m.rows * m.cols > static_cast<int64_t>(max_work)) return give_up();
    bool seen = false;
    for (auto& d : table_) seen = seen || d.first == name;
    if (!seen || !r_.first_definition) {
      for (auto& d : table_)
        if (d.first == name) d.second = m;
      if (!seen) table_.push_back({name, m});
    }
    return true;
  }

  bool definitions() {
    for (;;) {
      int c = r_.blank_line_ends_definitions ? in_.skip_blanks() : in_.get();
      if (c == '\n') return true;
      if (!definition(c)) return false;
    }
  }

  bool give_up() {
    gave_up_ = true;
    return fail("too large for the judge's evaluator", reason_kind_t::too_large);
  }

  // name = blanks letter
  bool name(model_matrix_t& m) {
    int c = r_.blanks_in_expression ? in_.skip_blanks() : in_.get();
    for (auto& d : table_)
      if (d.first == c) {
        m = d.second;
        return true;
      }
    if (c >= 'A' && c <= 'Z')
      return fail(std::string("the expression names ") + static_cast<char>(c) +
                      ", which no definition gave",
                  reason_kind_t::undefined_name);
    if (c == end_of_input || c == '\n')
      return fail(char_text(c) + " where a name should follow" +
                  (c == '\n' ? " (after an operator)" : ""));
    return fail(char_text(c) + " where a name should stand");
  }

  // follower = { blank | newline } ( '+' | '-' | '*' | end )
  int follower() {
    int c;
    for (;;) {
      c = in_.get();
      if ((c == ' ' || c == '\t') && r_.blanks_in_expression) continue;
      if (c == '\n' && r_.expression_over_lines) continue;
      break;
    }
    // Read as one line: the line's end ends the expression.
    if (c == '\n' && !r_.expression_over_lines) return end_of_input;
    return c;
  }

  bool product(model_matrix_t& a, const model_matrix_t& b) {
    if (a.cols != b.rows)
      return fail("a product of a " + size_text(a) + " and a " + size_text(b) + " matrix",
                  reason_kind_t::sizes);
    if (too_much_work(a, b)) return give_up();
    a = ::product(a, b, r_.arith);
    return true;
  }

  bool sum(model_matrix_t& a, const model_matrix_t& b, int op) { return ::sum(a, b, op, r_.arith); }

  // expression = product { ('+' | '-') product } end
  // Products are formed as their factors are read; a sum whose sizes do
  // not fit is only reported at the end, as the reference reads on first.
  bool expression() {
    model_matrix_t term;
    if (!name(term)) return false;
    if (!r_.precedence) return left_to_right(term);
    bool first = true;
    int op = 0;
    std::string mismatch;
    for (;;) {
      int c = follower();
      if (c == '*') {
        model_matrix_t f;
        if (!name(f) || !product(term, f)) return false;
        continue;
      }
      if (c != '+' && c != '-' && c != end_of_input) return fail(char_text(c) + " after a name");
      if (first) {
        value_ = term;
        first = false;
      } else if (mismatch.empty() && !sum(value_, term, op)) {
        mismatch = sum_text(value_, term, op);
      }
      if (c == end_of_input) break;
      op = c;
      if (!name(term)) return false;
    }
    if (!mismatch.empty()) return fail(mismatch, reason_kind_t::sizes);
    return true;
  }

  // Every operator applied as it comes, from left to right.
  bool left_to_right(model_matrix_t& acc) {
    for (;;) {
      int c = follower();
      if (c == end_of_input) break;
      if (c != '+' && c != '-' && c != '*') return fail(char_text(c) + " after a name");
      model_matrix_t f;
      if (!name(f)) return false;
      if (c == '*') {
        if (!product(acc, f)) return false;
      } else if (!sum(acc, f, c)) {
        return fail(sum_text(acc, f, c), reason_kind_t::sizes);
      }
    }
    value_ = acc;
    return true;
  }

  scanner_t in_;
  const reading_t& r_;
  std::vector<std::pair<char, model_matrix_t>> table_;
  model_matrix_t value_;
  std::string reason_;
  reason_kind_t kind_ = reason_kind_t::none;
  int reason_line_ = 0;
  bool gave_up_ = false;
};

}  // namespace

model_result_t model_evaluate(const std::string& text, const reading_t& reading) {
  return evaluator_t(text, reading).run();
}

outcome_t model_outcome(const model_result_t& result) {
  outcome_t o;
  if (result.accepted) {
    o.out = result.line;
  } else {
    o.err = kInputErrorMessage;
    o.status = kInputErrorStatus;
  }
  return o;
}
