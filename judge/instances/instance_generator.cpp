/*
 * Turns a seed and an index into the text of one instance: definitions, an empty line and an
 * expression, with a fault chosen in about one case of seven. The builder first draws a shape
 * whose sizes fit, then the order of the definitions, and writes the text last, handing the fault
 * to the code that writes the affected part. Everything draws from one random generator, shared by
 * reference and by pointer, so adding, dropping or moving a single draw changes the rest of the
 * instance for the same seed.
 */
#include "instances/instance_generator.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "instances/rng.h"

namespace {

// What can be wrong with one definition, one expression or the whole text.
enum class def_fault_t {
  none,
  lowercase_name,
  two_letter_name,
  no_equals,
  no_bracket,
  double_equals,
  comma,
  decimal_point,
  short_row,
  long_row,
  trailing_semicolon,
  leading_semicolon,
  empty_row,
  text_after_bracket,
  carriage_return_after_bracket,
  newline_before_equals,
  double_bracket,
  name_above_127,
  // Must stay last: build() draws from 1 to count - 1, which leaves out `none` and takes in a new
  // fault placed above this line. The same holds for the two enums below.
  count
};
enum class expr_fault_t {
  none,
  undefined_name,
  two_names,
  operator_at_end,
  double_operator,
  leading_sign,
  parenthesis,
  digit,
  lowercase,
  carriage_return,
  second_line,
  newline_after_operator,
  empty,
  count
};
enum class text_fault_t {
  none,
  // These two only say where the fault lies; build() then draws which one from def_fault_t or
  // expr_fault_t.
  definition,
  expression,
  sum_sizes,
  product_sizes,
  no_separator,
  second_empty_line,
  truncated,
  stray_byte,
  ends_after_bracket,
  count
};

struct gen_matrix_t {
  char name;
  int rows, cols;
  std::vector<std::string> numbers;  // row-major, as written
};

struct gen_term_t {
  char op;                   // '+' or '-' before the term; unused for the first
  std::vector<int> factors;  // indices into the matrices
};

// Values at and near the limits of 32 bits, and values whose products or sums pass them: 46341 *
// 46341 is 2147488281, just above INT32_MAX, and 1 << 30 added to itself is 2^31.
const std::vector<int64_t> edge_values = {
    INT32_MIN, INT32_MAX, INT32_MIN + 1, INT32_MAX - 1, -1,      0,          1, 65536,
    -65536,    46341,     -46341,        65535,         1 << 30, -(1 << 30), 2, -2};

// `style` chooses the range the number is drawn from. The result is text because some numbers fit
// no integer type and others carry a sign or zeros that an integer would lose.
std::string number_text(rng_t& r, int style) {
  std::string s;
  switch (style) {
    case 0: s = std::to_string(r.between(-9, 9)); break;
    case 1: s = std::to_string(r.between(-50, 49)); break;
    case 2: s = std::to_string(r.between(INT32_MIN, INT32_MAX)); break;
    case 3: s = std::to_string(r.pick(edge_values)); break;
    case 4:  // beyond 32 bits, now and then beyond 64 bits
      if (r.chance(70)) {
        s = std::to_string(r.between(int64_t{1} << 31, int64_t{1} << 40) * (r.chance(50) ? 1 : -1));
      } else {
        // Built digit by digit: a first digit from 1 to 9, then 17 to 24 more, so 18 to 25 digits,
        // where the largest 64-bit value has 19.
        s = r.chance(50) ? "" : "-";
        s += static_cast<char>('1' + r.below(9));
        for (int64_t n = r.between(17, 24); n > 0; --n) s += static_cast<char>('0' + r.below(10));
      }
      break;
    default: s = std::to_string(r.chance(80) ? 0 : r.between(-9, 9)); break;
  }
  // The sign is taken off first so that zeros go between it and the digits: -7 with two zeros
  // becomes -007, not 00-7. Only a number without a minus can get a plus.
  if (r.chance(3)) {  // a sign or leading zeros, as "%d" reads them
    bool neg = s[0] == '-';
    std::string digits = neg ? s.substr(1) : s;
    if (r.chance(50)) digits = std::string(static_cast<size_t>(r.between(1, 3)), '0') + digits;
    s = (neg ? "-" : r.chance(50) ? "+" : "") + digits;
  }
  return s;
}

// The largest row or column count that instance `index` usually has.
int generator_scale(uint64_t index) {
  // Grows by one every 16 instances: 1 for index 0 to 15, 2 from 16, 29 up to 463, and 30 from 464
  // on.
  return index >= 29 * 16 ? 30 : static_cast<int>(1 + index / 16);
}

// The white space of an instance: blanks, gaps inside the brackets,
// before operators; the plainest where the instance is not varied.
struct spacing_t {
  rng_t* r;
  bool varied;

  // Blanks: spaces and tabs, where only they are allowed.
  std::string blanks() const {
    if (!varied || r->chance(60)) return "";
    static const std::vector<std::string> blank_runs = {" ", "\t", "  ", " \t ", "\t\t"};
    return r->pick(blank_runs);
  }

  // White space inside the brackets, where "%d" passes over every kind;
  // `needed` when it separates two numbers.
  std::string gap(bool needed) const {
    // A needed gap is never empty, or the numbers 1 and 2 would run together as 12. That is why
    // the second test, which returns nothing, looks at `needed` first.
    if (!varied) return needed ? " " : "";
    if (!needed && r->chance(60)) return "";
    if (r->chance(70)) return " ";
    static const std::vector<std::string> spaces = {"\t", "  ", "\n", " \n",  "\n  ",
                                                    "\r", "\v", "\f", "\n\n", " \r\n\t"};
    return r->pick(spaces);
  }

  // White space before an operator or after the last name.
  std::string before_operator() const {
    if (!varied || r->chance(50)) return "";
    static const std::vector<std::string> spaces = {" ", "\t", "\n", " \n", "\n\t ", "\n\n"};
    return r->pick(spaces);
  }
};

// The text of one definition, with the definition fault f (none but in the
// faulty definition).
std::string definition_text(rng_t& r, const spacing_t& sp, const gen_matrix_t& m, def_fault_t f) {
  std::string s = sp.blanks();
  // The byte is 'A' (0x41) with its top bit set, which is negative where char is signed.
  if (f == def_fault_t::name_above_127)
    s += '\xc1';
  else
    s += f == def_fault_t::lowercase_name ? static_cast<char>(m.name - 'A' + 'a') : m.name;
  // The second letter is the next one in the alphabet, with Z going round to A so that it stays a
  // capital.
  if (f == def_fault_t::two_letter_name) s += m.name == 'Z' ? 'A' : static_cast<char>(m.name + 1);
  if (f == def_fault_t::newline_before_equals) s += '\n';
  s += sp.blanks();
  if (f != def_fault_t::no_equals) s += '=';
  if (f == def_fault_t::double_equals) s += '=';
  s += sp.blanks();
  if (f != def_fault_t::no_bracket) s += '[';
  if (f == def_fault_t::leading_semicolon) s += ';';
  // An empty matrix has no number to place a fault at, and below() would be asked for a number
  // under 0 in the other branch.
  if (m.rows == 0 || m.cols == 0) {
    static const std::vector<std::string> empty_spellings = {"", " ", ";", ";;", " ; ", "\n"};
    s += sp.varied ? r.pick(empty_spellings) : "";
  } else {
    const int rows = m.rows, cols = m.cols;
    // The number, counted row by row, that the comma and decimal point faults aim at. It is drawn
    // whatever the fault is, so a definition without one uses up this draw too.
    const int comma_at = static_cast<int>(r.below(static_cast<uint64_t>(rows * cols)));
    for (int i = 0; i < rows; ++i) {
      int row_cols = cols;
      // Only the last row is shortened, and only when another row is there to disagree with it; a
      // single row would just make a narrower matrix.
      if (i == rows - 1 && f == def_fault_t::short_row && rows > 1) --row_cols;
      if (i == rows - 1 && f == def_fault_t::long_row) ++row_cols;
      for (int j = 0; j < row_cols; ++j) {
        // The extra column of a long row repeats the row's last number: in a 2 x 3 matrix, i = 1
        // and j = 3 give k = 5, where 6 would lie past the end of `numbers`.
        const int k = i * cols + (j < cols ? j : cols - 1);
        if (f == def_fault_t::comma && k == comma_at && j > 0)
          s += ",";
        else
          s += sp.gap(j > 0);
        s += m.numbers[static_cast<size_t>(k)];
        if (f == def_fault_t::decimal_point && k == comma_at) s += ".5";
      }
      if (i + 1 < rows) {
        s += sp.gap(false) + ";" + sp.gap(false);
        // A second semicolon after the first row leaves a row without numbers between the two, as
        // in [1;;2].
        if (f == def_fault_t::empty_row && i == 0) s += ";" + sp.gap(false);
      }
    }
  }
  if (f == def_fault_t::trailing_semicolon) s += ";";
  s += sp.gap(false) + "]";
  if (f == def_fault_t::double_bracket) s += "]";
  s += sp.blanks();
  if (f == def_fault_t::text_after_bracket) s += r.chance(50) ? " x" : ";";
  if (f == def_fault_t::carriage_return_after_bracket) s += '\r';
  return s + "\n";
}

class builder_t {
 public:
  // The generator must outlive the builder, which keeps a reference to it and, in `spacing_`, its
  // address. From index 100 on, a few instances go beyond the usual scale, to sides of up to 60.
  builder_t(rng_t& r, uint64_t index) : r_(r), scale_(generator_scale(index)) {
    if (index >= 100 && r_.chance(2)) scale_ = static_cast<int>(r_.between(31, 60));
    spacing_ = {&r_, !r_.chance(35)};
    for (char c = 'A'; c <= 'Z'; ++c) letters_.push_back(c);
    // Shuffles the alphabet by swapping each place, from the last down, with one at or before it.
    // new_matrix() takes the letters in this order, so no two first definitions share a name.
    for (size_t i = letters_.size(); i > 1; --i) std::swap(letters_[i - 1], letters_[r_.below(i)]);
  }

  // To be called once per builder: the matrices, terms and used letters add up in the members and
  // are not cleared.
  std::string build() {
    text_fault_t tf = r_.chance(14)
                          ? static_cast<text_fault_t>(r_.between(1, int(text_fault_t::count) - 1))
                          : text_fault_t::none;
    // The size faults are worked in here, while the matrices are made; the other faults are
    // applied later, to the text.
    make_shape(tf);
    if (tf == text_fault_t::definition)
      def_fault_ = static_cast<def_fault_t>(r_.between(1, int(def_fault_t::count) - 1));
    if (tf == text_fault_t::expression)
      expr_fault_ = static_cast<expr_fault_t>(r_.between(1, int(expr_fault_t::count) - 1));
    // Definitions: mostly in the order of first use, sometimes shuffled;
    // a repeated letter always comes after its first definition.
    std::vector<int> order;
    // Only first definitions are shuffled. Were the repeated one moved ahead of its original, the
    // other sizes would count and the expression might no longer fit.
    for (size_t i = 0; i < first_count_; ++i) order.push_back(static_cast<int>(i));
    if (r_.chance(30))
      for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[r_.below(i)]);
    for (size_t i = first_count_; i < mats_.size(); ++i) order.push_back(static_cast<int>(i));
    faulty_def_ = order.empty() ? -1 : order[r_.below(order.size())];

    std::string text;
    for (int i : order)
      text += definition_text(r_, spacing_, mats_[static_cast<size_t>(i)],
                              i == faulty_def_ ? def_fault_ : def_fault_t::none);
    if (tf == text_fault_t::ends_after_bracket) {
      // Drops the newline that ends the last definition; neither the empty line nor the expression
      // follows.
      if (!text.empty()) text.pop_back();
      return text;
    }
    if (tf != text_fault_t::no_separator) text += spacing_.blanks() + "\n";
    if (tf == text_fault_t::second_empty_line) text += spacing_.blanks() + "\n";
    text += expression();
    // The new length is 0 to size - 1, so at least one character goes, if only the final newline.
    if (tf == text_fault_t::truncated && !text.empty())
      text.resize(static_cast<size_t>(r_.below(text.size())));
    if (tf == text_fault_t::stray_byte) {
      static const char bytes[] = {'\0', '\x01', '\x1b', '\x7f', '\x80', '\xc3', '\xff', '\xa0'};
      // The position may equal the size, which appends the byte. It can be a zero byte, so the
      // text must be handled by its length and not as a C string.
      text.insert(static_cast<size_t>(r_.below(text.size() + 1)), 1, bytes[r_.below(sizeof bytes)]);
    }
    return text;
  }

 private:
  int dim() {
    // Small sizes are more common at every scale.
    return static_cast<int>(r_.chance(40) ? r_.between(1, scale_ < 3 ? scale_ : 3)
                                          : r_.between(1, scale_));
  }

  int new_matrix(int rows, int cols) {
    // Tells that all 26 letters are used; make_shape() relies on it to end its loop over the
    // remaining letters.
    if (next_letter_ == letters_.size()) return -1;
    gen_matrix_t m{letters_[next_letter_++], rows, cols, {}};
    fill(m);
    mats_.push_back(m);
    return static_cast<int>(mats_.size() - 1);
  }

  void fill(gen_matrix_t& m) {
    int style = static_cast<int>(r_.below(100));
    // One style for the whole matrix, by shares of 35, 25, 15, 10, 8 and 7 in 100: a draw of 70
    // gives style 2, the full 32-bit range.
    style = style < 35 ? 0 : style < 60 ? 1 : style < 75 ? 2 : style < 85 ? 3 : style < 93 ? 4 : 5;
    m.numbers.clear();
    for (long i = 0; i < long(m.rows) * m.cols; ++i) m.numbers.push_back(number_text(r_, style));
  }

  // A matrix of the given size: one already defined, or a new one.
  int matrix_of(int rows, int cols) {
    std::vector<int> same;
    for (size_t i = 0; i < mats_.size(); ++i)
      if (mats_[i].rows == rows && mats_[i].cols == cols) same.push_back(static_cast<int>(i));
    // Reusing a matrix lets a name occur several times in the expression. Once the letters run
    // out, reuse is the only choice left.
    if (!same.empty() && (r_.chance(35) || next_letter_ == letters_.size())) return r_.pick(same);
    int i = new_matrix(rows, cols);
    return i >= 0 ? i : r_.pick(same);
  }

  void make_shape(text_fault_t tf) {
    const bool empty = r_.chance(4);
    // Every term must come out as p x q for the sum to be defined. In an empty instance all sides
    // are 0, the inner ones too.
    const int p = empty ? 0 : dim(), q = empty ? 0 : dim();
    // At most 4 terms of 3 factors, so 12 matrices, are asked for here, and the 26 letters cannot
    // run out before the expression is complete.
    const int terms = static_cast<int>(r_.between(1, scale_ < 4 ? 1 + scale_ / 2 : 4));
    const int bad_term = static_cast<int>(r_.below(static_cast<uint64_t>(terms)));
    for (int t = 0; t < terms; ++t) {
      gen_term_t term{r_.chance(50) ? '+' : '-', {}};
      const int factors = static_cast<int>(r_.between(1, scale_ < 3 ? scale_ : 3));
      int rows = p;
      for (int f = 0; f < factors; ++f) {
        int cols = f + 1 == factors ? q : empty ? 0 : dim();
        // One column too many in the last factor keeps the product itself valid but makes the term
        // p x (q + 1), which needs a second term to clash with.
        if (t == bad_term && f + 1 == factors && tf == text_fault_t::sum_sizes && terms > 1) ++cols;
        int r = rows;
        // The second factor gets one row more than the first has columns, such as 2 x 4 times 5 x
        // 3.
        if (t == bad_term && f == 1 && tf == text_fault_t::product_sizes) ++r;
        term.factors.push_back(matrix_of(r, cols));
        // The next factor needs as many rows as this one has columns.
        rows = cols;
      }
      terms_.push_back(term);
    }
    // Unused definitions, now and then all 26 letters.
    if (r_.chance(15))
      for (int n = static_cast<int>(r_.between(1, 2)); n > 0; --n) new_matrix(dim(), dim());
    if (r_.chance(3))
      while (new_matrix(1, 1) >= 0) {
      }
    // Marks where the first definitions end; build() keeps whatever is added after this point at
    // the end of the text.
    first_count_ = mats_.size();
    // A letter defined again: only its first definition counts.
    if (r_.chance(12) && !mats_.empty()) {
      // A copy, so it keeps the letter. Half of the time the size changes as well: from scale 2
      // on, 1 x 3 becomes 2 x 2, and 4 x 2 becomes 1 x 1.
      gen_matrix_t again = r_.pick(mats_);
      if (r_.chance(50)) again.rows = again.cols = again.rows == 1 ? std::min(2, scale_) : 1;
      fill(again);
      mats_.push_back(again);
    }
  }

  char name_of(int factor) { return mats_[static_cast<size_t>(factor)].name; }

  char undefined_letter() {
    for (char c = 'A'; c <= 'Z'; ++c) {
      bool used = false;
      for (const auto& m : mats_) used = used || m.name == c;
      if (!used) return c;
    }
    // With all 26 letters defined no capital is left, and a lowercase letter is no matrix's name
    // either.
    return 'a';
  }

  std::string expression() {
    const expr_fault_t f = expr_fault_;
    if (f == expr_fault_t::empty) return r_.chance(50) ? "" : "\n";
    // Where in the expression the fault goes: before name number `at`.
    size_t names = 0;
    for (const auto& t : terms_) names += t.factors.size();
    // make_shape() gives at least one term of at least one factor, so `names` is never 0 here.
    const size_t at = static_cast<size_t>(r_.below(names));
    std::string s;
    size_t n = 0;
    if (f == expr_fault_t::parenthesis) s += '(';
    for (size_t t = 0; t < terms_.size(); ++t) {
      for (size_t j = 0; j < terms_[t].factors.size(); ++j, ++n) {
        if (t > 0 || j > 0) {
          s += spacing_.before_operator();
          if (f == expr_fault_t::carriage_return && n == at) s += '\r';
          s += j == 0 ? terms_[t].op : '*';
          if (f == expr_fault_t::double_operator && n == at) s += r_.chance(50) ? '*' : '-';
          if (f == expr_fault_t::newline_after_operator && n == at) s += '\n';
        } else if (f == expr_fault_t::leading_sign) {
          s += r_.chance(50) ? '-' : '+';
        }
        s += spacing_.blanks();
        char name = name_of(terms_[t].factors[j]);
        if (n == at) {
          // Each of these replaces the name where it stands, leaving the operators around it as
          // they were.
          if (f == expr_fault_t::undefined_name) name = undefined_letter();
          if (f == expr_fault_t::digit) name = static_cast<char>('0' + r_.below(10));
          if (f == expr_fault_t::lowercase) name = static_cast<char>(name - 'A' + 'a');
        }
        s += name;
        if (f == expr_fault_t::two_names && n == at) s += name_of(r_.pick(terms_).factors[0]);
      }
    }
    if (f == expr_fault_t::parenthesis) s += ')';
    if (f == expr_fault_t::operator_at_end) s += r_.chance(50) ? "+" : "*";
    s += spacing_.before_operator();
    if (f == expr_fault_t::second_line) s += std::string("\n") + name_of(terms_[0].factors[0]);
    // The plain spacing always ends with a newline; a varied instance goes without this one in 15
    // of 100 cases.
    if (!spacing_.varied || r_.chance(85)) s += '\n';
    return s;
  }

  rng_t& r_;
  int scale_;
  spacing_t spacing_{};
  std::vector<char> letters_;
  size_t next_letter_ = 0;
  std::vector<gen_matrix_t> mats_;
  size_t first_count_ = 0;
  std::vector<gen_term_t> terms_;
  def_fault_t def_fault_ = def_fault_t::none;
  expr_fault_t expr_fault_ = expr_fault_t::none;
  int faulty_def_ = -1;
};

}  // namespace

std::string generate_instance(uint64_t seed, uint64_t index) {
  // Each index gets its own generator, so an instance can be made again alone, without those
  // before it. It is a named variable because the builder only refers to it.
  rng_t r = rng_for(seed, index);
  return builder_t(r, index).build();
}
