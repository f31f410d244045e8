#include "instances/aimed.h"

#include <algorithm>
#include <climits>

#include "instances/rng.h"

namespace {

struct aimed_matrix_t {
  char name;
  int rows, cols;
  std::vector<std::string> numbers;  // row-major, as written
  std::string empty_form = "[]";     // how an empty one is written
};

struct aimed_term_t {
  char op;  // before the term; unused for the first
  std::vector<size_t> factors;
};

// How the text is laid out beyond the plain form `A=[1 2; 3 4]`.
struct layout_t {
  bool blanks = false;    // spaces and tabs wherever they are allowed
  bool newlines = false;  // line breaks inside brackets and before operators
  bool carriage = false;  // carriage returns inside brackets
};

}  // namespace

// One instance in the making: its definitions (in order) and expression.
class aimer_t {
 public:
  explicit aimer_t(rng_t& r) : r_(r) {}

  int between(int lo, int hi) { return static_cast<int>(r_.between(lo, hi)); }
  std::string small() { return std::to_string(r_.between(-9, 9)); }
  // Small values that no coincidence makes neutral in a product or sum.
  std::string telling() {
    const int v = between(2, 9);
    return std::to_string(r_.chance(50) ? v : -v);
  }

  void reset(const std::string& letters) {
    letters_ = letters;
    mats.clear();
    terms.clear();
    next_ = 0;
  }

  size_t add(int rows, int cols, bool telling_values = false) {
    aimed_matrix_t m{letters_[next_++ % letters_.size()], rows, cols, {}};
    for (int i = 0; i < rows * cols; ++i) m.numbers.push_back(telling_values ? telling() : small());
    mats.push_back(m);
    return mats.size() - 1;
  }

  // A matrix of rows x cols: one already defined (now and then) or a new one.
  size_t of(int rows, int cols) {
    for (size_t i = 0; i < mats.size(); ++i)
      if (mats[i].rows == rows && mats[i].cols == cols && r_.chance(30)) return i;
    return add(rows, cols);
  }

  size_t numbers() const {
    size_t n = 0;
    for (const auto& m : mats) n += m.numbers.size();
    return n;
  }
  bool fits() const { return numbers() <= aimed_core_numbers && next_ <= letters_.size(); }

  // The plain instance: a first term of one or two factors, then up to two
  // more names added or subtracted.
  void core(const std::string& letters = aimed_core_letters) {
    do {
      reset(letters);
      const int p = between(1, 2), q = between(1, 2);
      aimed_term_t first{'+', {}};
      if (r_.chance(50)) {
        const int m = between(1, 3);
        first.factors = {add(p, m), add(m, q)};
      } else {
        first.factors = {add(p, q)};
      }
      terms.push_back(first);
      for (int t = between(0, 2); t > 0; --t)
        terms.push_back({r_.chance(50) ? '+' : '-', {of(p, q)}});
    } while (!fits());
  }

  // Blanks: one to three spaces or tabs.
  std::string blank() {
    static const std::vector<std::string> kinds = {" ", "\t", "  ", " \t", "\t "};
    return r_.pick(kinds);
  }
  std::string maybe_blank(const layout_t& l) { return l.blanks && r_.chance(50) ? blank() : ""; }

  // What separates two numbers (`needed`) or stands beside a bracket or ';'.
  std::string gap(const layout_t& l, bool needed) {
    if (l.newlines && r_.chance(40)) return r_.chance(50) ? "\n" : " \n";
    if (l.carriage && r_.chance(40)) return r_.chance(50) ? "\r" : " \r";
    if (l.blanks && r_.chance(50)) return blank();
    return needed ? " " : "";
  }

  std::string definition(const aimed_matrix_t& m, const layout_t& l) {
    std::string s = maybe_blank(l) + m.name + maybe_blank(l) + "=" + maybe_blank(l);
    if (m.rows == 0) return s + m.empty_form + maybe_blank(l) + "\n";
    s += "[";
    for (int i = 0; i < m.rows; ++i) {
      for (int j = 0; j < m.cols; ++j) {
        s += gap(l, j > 0);
        s += m.numbers[static_cast<size_t>(i * m.cols + j)];
      }
      if (i + 1 < m.rows) s += gap(l, false) + ";" + (l.blanks || l.newlines ? gap(l, false) : " ");
    }
    return s + gap(l, false) + "]" + maybe_blank(l) + "\n";
  }

  std::string definitions(const layout_t& l) {
    std::string s;
    for (const auto& m : mats) s += definition(m, l);
    return s;
  }

  // The expression without its final newline.
  std::string expression(const layout_t& l) {
    std::string s;
    for (size_t t = 0; t < terms.size(); ++t)
      for (size_t f = 0; f < terms[t].factors.size(); ++f) {
        if (t > 0 || f > 0) {
          if (l.newlines && r_.chance(50)) s += "\n";
          s += maybe_blank(l);
          s += f == 0 ? terms[t].op : '*';
        }
        s += maybe_blank(l);
        s += mats[terms[t].factors[f]].name;
      }
    return s + maybe_blank(l);
  }

  std::string text(const layout_t& l = {}) {
    return definitions(l) + (l.blanks && r_.chance(50) ? blank() : "") + "\n" + expression(l) +
           "\n";
  }

  rng_t& r_;
  std::string letters_;
  std::vector<aimed_matrix_t> mats;
  std::vector<aimed_term_t> terms;
  size_t next_ = 0;
};

namespace {

// The kind of instance number `index` of a group of `count` kinds: each
// in turn, so that a few instances hold every kind.
size_t in_turn(uint64_t index, size_t count) { return static_cast<size_t>(index % count); }

std::string basic(aimer_t& a, uint64_t) {
  a.core();
  return a.text();
}

std::string precedence(aimer_t& a, uint64_t) {
  do {
    a.reset(aimed_core_letters);
    const int p = a.between(1, 2), q = a.between(1, 2), m = a.between(1, 2);
    a.terms.push_back({'+', {a.add(p, q, true)}});
    a.terms.push_back({a.r_.chance(50) ? '+' : '-', {a.add(p, m, true), a.add(m, q, true)}});
  } while (!a.fits());
  return a.text();
}

std::string wrapping(aimer_t& a, uint64_t index) {
  a.reset(aimed_core_letters);
  auto set = [&](size_t m, int64_t v) { a.mats[m].numbers[0] = std::to_string(v); };
  switch (in_turn(index, 4)) {
    case 0: {  // past the largest value
      const size_t x = a.add(1, 1), y = a.add(1, 1);
      set(x, INT32_MAX - a.between(0, 9));
      set(y, a.between(10, 1000));
      a.terms = {{'+', {x}}, {'+', {y}}};
      break;
    }
    case 1: {  // below the smallest
      const size_t x = a.add(1, 1), y = a.add(1, 1);
      set(x, INT32_MIN + a.between(0, 9));
      set(y, a.between(10, 1000));
      a.terms = {{'+', {x}}, {'-', {y}}};
      break;
    }
    case 2: {  // a product of two large values
      const size_t x = a.add(1, 1), y = a.add(1, 1);
      set(x, a.between(46341, 1 << 24));
      set(y, -a.between(46341, 1 << 24));
      a.terms = {{'+', {x, y}}};
      break;
    }
    default: {  // a product whose sums of products wrap
      const size_t x = a.add(2, 2), y = a.add(2, 2);
      for (size_t m : {x, y})
        for (auto& n : a.mats[m].numbers)
          n = std::to_string(a.r_.between(1 << 20, INT32_MAX) * (a.r_.chance(50) ? 1 : -1));
      a.terms = {{'+', {x, y}}};
    }
  }
  return a.text();
}

std::string big_numbers(aimer_t& a, uint64_t) {
  a.core();
  for (int k = a.between(1, 3); k > 0; --k) {
    auto& m = a.mats[a.r_.below(a.mats.size())];
    std::string s = a.r_.chance(50) ? "" : "-";
    s += static_cast<char>('1' + a.r_.below(9));
    for (int d = a.r_.chance(70) ? a.between(9, 12) : a.between(18, 24); d > 0; --d)
      s += static_cast<char>('0' + a.r_.below(10));
    m.numbers[a.r_.below(m.numbers.size())] = s;
  }
  return a.text();
}

std::string letters(aimer_t& a, uint64_t index) {
  // Over the group's instances every letter from F to Z comes in turn.
  const std::string later = "FGHIJKLMNOPQRSTUVWXYZ";
  std::string mine;
  for (size_t k = 0; k < 4; ++k) mine += later[(index * 4 + k) % later.size()];
  a.core(mine);
  return a.text();
}

std::string number_forms(aimer_t& a, uint64_t) {
  a.core();
  for (int k = a.between(1, 3); k > 0; --k) {
    auto& m = a.mats[a.r_.below(a.mats.size())];
    std::string& n = m.numbers[a.r_.below(m.numbers.size())];
    const bool negative = n[0] == '-';
    std::string digits = negative ? n.substr(1) : n;
    const bool zeros = a.r_.chance(50);
    if (zeros) digits = std::string(static_cast<size_t>(a.between(1, 3)), '0') + digits;
    n = (negative ? "-" : !zeros || a.r_.chance(50) ? "+" : "") + digits;
  }
  return a.text();
}

std::string blanks(aimer_t& a, uint64_t) {
  std::string t;
  do {
    a.core();
    t = a.text({true, false, false});
  } while (t.find_first_of(" \t", t.find("\n\n") + 1) == std::string::npos &&
           t.find("\n \n") == std::string::npos && t.find("\n\t") == std::string::npos);
  return t;
}

std::string multiline(aimer_t& a, uint64_t) {
  std::string t;
  do {
    a.core();
    t = a.text({false, true, false});
  } while (std::count(t.begin(), t.end(), '\n') <= static_cast<long>(a.mats.size()) + 2);
  return t;
}

std::string carriage_returns(aimer_t& a, uint64_t index) {
  std::string t;
  switch (in_turn(index, 4)) {
    case 0:
    case 1:  // inside the brackets, where it is white space
      do {
        a.core();
        t = a.text({false, false, true});
      } while (t.find('\r') == std::string::npos);
      return t;
    case 2: {  // a definition's line ends with it
      a.core();
      t = a.text();
      size_t at = 0;
      for (size_t k = a.r_.below(a.mats.size()); k > 0; --k) at = t.find('\n', at) + 1;
      t.insert(t.find('\n', at), "\r");
      return t;
    }
    default:  // the expression's line ends with it
      a.core();
      t = a.text();
      t.insert(t.size() - 1, "\r");
      return t;
  }
}

std::string empty(aimer_t& a, uint64_t) {
  static const std::vector<std::string> forms = {"[]", "[ ]", "[;]", "[;;]", "[ ; ]"};
  a.reset(aimed_core_letters);
  const int n = a.between(1, 3);
  for (int i = 0; i < n; ++i) {
    a.add(0, 0);
    a.mats.back().empty_form = a.r_.pick(forms);
  }
  a.terms.push_back({'+', {0}});
  if (n > 1 && a.r_.chance(50)) a.terms[0].factors.push_back(1);
  for (int t = a.between(0, 2); t > 0; --t)
    a.terms.push_back({a.r_.chance(50) ? '+' : '-', {a.r_.below(static_cast<uint64_t>(n))}});
  if (a.r_.chance(30)) a.add(1, 1);  // a definition not used
  return a.text();
}

std::string shapes(aimer_t& a, uint64_t index) {
  do {
    a.reset(aimed_core_letters);
    const int n = a.between(2, 6);
    switch (in_turn(index, 4)) {
      case 0: a.terms = {{'+', {a.add(1, n)}}, {'-', {a.of(1, n)}}}; break;
      case 1: a.terms = {{'+', {a.add(n, 1)}}, {'+', {a.of(n, 1)}}}; break;
      case 2: a.terms = {{'+', {a.add(1, n), a.add(n, 1)}}}; break;
      default: {
        const int m = std::min(n, 3);
        a.terms = {{'+', {a.add(m, 1), a.add(1, m)}}};
      }
    }
  } while (!a.fits());
  return a.text();
}

std::string large(aimer_t& a, uint64_t) {
  a.reset(aimed_core_letters);
  int r, k, c;
  do {
    r = a.between(1, 40);
    k = a.between(1, 40);
    c = a.between(1, 40);
  } while (std::max({r, k, c}) <= usual_side);
  if (a.r_.chance(30)) {
    a.terms = {{'+', {a.add(r, c)}}, {a.r_.chance(50) ? '+' : '-', {a.add(r, c)}}};
  } else {
    a.terms = {{'+', {a.add(r, k), a.add(k, c)}}};
    if (a.r_.chance(50)) a.terms.push_back({'+', {a.add(r, c)}});
  }
  return a.text();
}

std::string redefinition(aimer_t& a, uint64_t) {
  aimed_matrix_t again;
  do {
    a.core();
    again = a.mats[a.terms[a.r_.below(a.terms.size())].factors[0]];
    if (a.r_.chance(40)) again.rows = again.cols = again.rows == 1 ? 2 : 1;
    again.numbers.clear();
    for (int i = 0; i < again.rows * again.cols; ++i) again.numbers.push_back(a.telling());
  } while (a.numbers() + again.numbers.size() > aimed_core_numbers);
  a.mats.push_back(again);
  return a.text();
}

std::string mismatch(aimer_t& a, uint64_t index) {
  do {
    a.reset(aimed_core_letters);
    const int p = a.between(1, 2), q = a.between(1, 2);
    if (in_turn(index, 2) == 0) {  // a sum or difference
      int p2 = p, q2 = q;
      while (p2 == p && q2 == q) {
        p2 = a.between(1, 3);
        q2 = a.between(1, 3);
      }
      a.terms = {{'+', {a.add(p, q)}}, {a.r_.chance(50) ? '+' : '-', {a.add(p2, q2)}}};
    } else {  // a product
      const int m = a.between(1, 3);
      int m2 = m;
      while (m2 == m) m2 = a.between(1, 3);
      a.terms = {{'+', {a.add(p, m), a.add(m2, q)}}};
    }
  } while (!a.fits());
  return a.text();
}

// The faults of a malformed definition, in turn.
enum class definition_fault_t {
  lowercase,
  two_letters,
  no_equals,
  no_bracket,
  double_equals,
  comma,
  decimal,
  short_row,
  long_row,
  trailing_semicolon,
  leading_semicolon,
  text_after,
  double_bracket,
  byte_above_127,
  no_closing,
  count
};

// The definition `def` (one line, `X=[...]`) with the fault f; the
// faults of the rows' lengths are in the matrix itself.
std::string with_fault(std::string def, definition_fault_t f) {
  using enum_t = definition_fault_t;
  const size_t open = def.find('['), close = def.rfind(']');
  switch (f) {
    case enum_t::lowercase: def[0] = static_cast<char>(def[0] - 'A' + 'a'); break;
    case enum_t::two_letters:
      def.insert(1, 1, def[0] == 'Z' ? 'A' : static_cast<char>(def[0] + 1));
      break;
    case enum_t::no_equals: def.erase(1, 1); break;
    case enum_t::no_bracket: def.erase(open, 1); break;
    case enum_t::double_equals: def.insert(1, "="); break;
    case enum_t::comma: def.insert(close, ","); break;
    case enum_t::decimal: def.insert(close, ".5"); break;
    case enum_t::trailing_semicolon: def.insert(close, ";"); break;
    case enum_t::leading_semicolon: def.insert(open + 1, ";"); break;
    case enum_t::text_after: def.insert(close + 1, " x"); break;
    case enum_t::double_bracket: def.insert(close, "]"); break;
    case enum_t::byte_above_127: def[0] = '\xc1'; break;
    case enum_t::no_closing: def.erase(close, 1); break;
    case enum_t::short_row:
    case enum_t::long_row:
    case enum_t::count: break;
  }
  return def;
}

std::string malformed(aimer_t& a, uint64_t index) {
  using enum_t = definition_fault_t;
  const enum_t f =
      static_cast<enum_t>(in_turn(index, static_cast<uint64_t>(definition_fault_t::count)));
  const bool rows = f == enum_t::short_row || f == enum_t::long_row;
  size_t d;
  std::string def;
  do {
    a.core();
    d = a.r_.below(a.mats.size());
    aimed_matrix_t& m = a.mats[d];
    if (rows) {  // rows of other lengths: two rows at least
      m.rows = 2;
      m.cols = 2;
      m.numbers = {a.small(), a.small(), a.small(), a.small()};
      if (f == enum_t::long_row) m.numbers.push_back(a.small());
    }
  } while (!a.fits());
  const aimed_matrix_t& m = a.mats[d];
  if (rows) {
    const auto& n = m.numbers;
    def = std::string(1, m.name) + "=[" + n[0] + " " + n[1] + "; " + n[2] +
          (f == enum_t::long_row ? " " + n[3] + " " + n[4] : "") + "]\n";
  } else {
    def = with_fault(a.definition(m, {}), f);
  }
  std::string text;
  for (size_t i = 0; i < a.mats.size(); ++i) text += i == d ? def : a.definition(a.mats[i], {});
  return text + "\n" + a.expression({}) + "\n";
}

std::string bad_expression(aimer_t& a, uint64_t index) {
  enum fault_t {
    operator_at_end,
    double_operator,
    leading_sign,
    parenthesis,
    digit,
    lowercase,
    two_names,
    empty_expression,
    text_after,
    count
  };
  const fault_t f = static_cast<fault_t>(in_turn(index, count));
  a.core();
  std::string e = a.expression({});
  const char first = e[0];
  switch (f) {
    case operator_at_end: e += a.r_.chance(50) ? "+" : "*"; break;
    case double_operator: e += std::string(a.r_.chance(50) ? "+*" : "--") + first; break;
    case leading_sign: e.insert(0, 1, a.r_.chance(50) ? '-' : '+'); break;
    case parenthesis: e = "(" + e + ")"; break;
    case digit: e += "*" + std::to_string(a.between(0, 9)); break;
    case lowercase: e += "+" + std::string(1, static_cast<char>(first - 'A' + 'a')); break;
    case two_names: e += first; break;
    case empty_expression: e.clear(); break;
    default: e += ";"; break;
  }
  return a.definitions({}) + "\n" + e + "\n";
}

std::string input_end(aimer_t& a, uint64_t index) {
  a.core();
  const std::string defs = a.definitions({});
  switch (in_turn(index, 5)) {
    case 0: {  // inside the last definition, wherever it is cut
      const size_t start = defs.rfind('\n', defs.size() - 2) + 1;
      const size_t cut = start + 1 + a.r_.below(defs.size() - start - 1);
      return defs.substr(0, cut);
    }
    case 1:  // the expression without its final newline: accepted
      return defs + "\n" + a.expression({});
    case 2: return defs.substr(0, defs.size() - 1);  // right after the last ']'
    case 3: return defs;                             // no empty line, no expression
    default: return defs + "\n";                     // the empty line, then nothing
  }
}

std::string time_instance(aimer_t& a, uint64_t index) {
  // Signed permutation matrices: their products keep every value at 1, 0
  // or -1, so nothing wraps and only the length of the work counts.
  a.reset(aimed_core_letters);
  for (int k = 0; k < 3; ++k) {
    const size_t m = a.add(usual_side, usual_side);
    std::vector<int> perm(usual_side);
    for (int i = 0; i < usual_side; ++i) perm[static_cast<size_t>(i)] = i;
    for (size_t i = usual_side; i > 1; --i) std::swap(perm[i - 1], perm[a.r_.below(i)]);
    for (int i = 0; i < usual_side; ++i)
      for (int j = 0; j < usual_side; ++j)
        a.mats[m].numbers[static_cast<size_t>(i * usual_side + j)] =
            perm[static_cast<size_t>(i)] == j ? (a.r_.chance(50) ? "1" : "-1") : "0";
  }
  aimed_term_t chain{'+', {}};
  for (uint64_t f = 0; f < 100 + 20 * index; ++f) chain.factors.push_back(a.r_.below(3));
  a.terms.push_back(chain);
  for (uint64_t t = 0; t < 100 + 40 * index; ++t)
    a.terms.push_back({a.r_.chance(50) ? '+' : '-', {a.r_.below(3)}});
  return a.text();
}

std::string error_report(aimer_t& a, uint64_t) {
  a.core();
  std::string e = a.expression({});
  // A letter of the first ones that names no matrix.
  char unused = 'A';
  while (std::any_of(a.mats.begin(), a.mats.end(),
                     [&](const aimed_matrix_t& m) { return m.name == unused; }))
    ++unused;
  size_t names = 0;
  for (char c : e) names += c >= 'A' && c <= 'Z';
  size_t k = a.r_.below(names);
  for (char& c : e)
    if (c >= 'A' && c <= 'Z' && k-- == 0) c = unused;
  return a.definitions({}) + "\n" + e + "\n";
}

uint64_t name_hash(const std::string& s) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

}  // namespace

const std::vector<aim_t>& aims() {
  static const std::vector<aim_t> table = {
      {"basic", 5, "plain sums, differences and products of small matrices", basic},
      {"precedence", 5, "a product after a sum or difference: * binds tighter", precedence},
      {"wrapping", 5, "sums and products that wrap at 32 bits", wrapping},
      {"big-numbers", 5, "numbers beyond 32 bits, read as the reference reads them", big_numbers},
      {"letters", 5, "matrix names beyond the first few letters, up to Z", letters},
      {"number-forms", 5, "+ signs and leading zeros in numbers", number_forms},
      {"blanks", 5, "blanks and tabs in definitions, the empty line and the expression", blanks},
      {"multiline", 5, "line breaks inside a definition and before an operator", multiline},
      {"carriage-returns", 5, "carriage returns inside brackets and at line ends",
       carriage_returns},
      {"empty", 5, "empty matrices: [], [ ], [;]", empty},
      {"shapes", 5, "1 x n and n x 1 matrices", shapes},
      {"large", 5, "more than 10 rows or columns", large},
      {"redefinition", 5, "a letter defined twice: the first definition counts", redefinition},
      {"mismatch", 5, "sums and products whose sizes do not fit", mismatch},
      {"malformed", 5, "malformed definitions", malformed},
      {"bad-expression", 5, "malformed expressions", bad_expression},
      {"input-end", 5, "input that ends early, or without its final newline", input_end},
      {"time", 5, "long expressions of 10 x 10 matrices, within the time limit", time_instance},
      {format_group, 5, "the result line exactly: blanks, brackets, final newline, status 0",
       nullptr},
      {error_report_group, 5, "the error message on standard error and status 100", error_report},
  };
  return table;
}

std::string aimed_instance(const std::string& aim, uint64_t seed, uint64_t index) {
  rng_t r = rng_for(seed ^ name_hash(aim), index);
  aimer_t a(r);
  for (const auto& g : aims())
    if (aim == g.name && g.make) return g.make(a, index);
  return "";
}
