#include "instances/aimed.h"

#include <algorithm>
#include <climits>

#include "instances/aimer.h"
#include "instances/rng.h"

namespace {

// The kind of instance number `index` of a group of `count` kinds: each
// in turn, so that a few instances hold every kind.
int in_turn(uint64_t index, int count) { return static_cast<int>(index % uint64_t(count)); }

// A group of inputs to reject holds one that looks alike and is accepted,
// at this place: a program that rejects everything, or writes nothing,
// fails it.
constexpr uint64_t look_alike_index = 1;
// The kind of instance `index` of such a group of `count` kinds; -1 for
// the look-alike.
int rejected_kind(uint64_t index, int count) {
  if (index == look_alike_index) return -1;
  return in_turn(index > look_alike_index ? index - 1 : index, count);
}

// The core with at least one operator.
void core_with_operator(aimer_t& a) {
  do a.core();
  while (a.terms.size() < 2 && a.terms[0].factors.size() < 2);
}

// The definitions, the empty line and an expression written apart.
std::string with_expression(const aimer_t& a, const std::string& e) {
  return a.definitions() + "\n" + e + "\n";
}

std::string basic(aimer_t& a, uint64_t) {
  a.reset();
  const int rows = a.between(2, 3), cols = rows == 3 ? 2 : a.between(2, 3);
  a.terms = {{'+', {a.add(rows, cols, true)}},
             {a.chance(50) ? '+' : '-', {a.add(rows, cols, true)}}};
  return a.text();
}

std::string products(aimer_t& a, uint64_t index) {
  a.reset();
  int p, m, q;
  do {
    p = a.between(2, 3);
    m = a.between(1, 3);
    // Now and then a result of other row and column counts.
    q = in_turn(index, 3) == 0 ? 5 - p : a.between(2, 3);
  } while (m * (p + q) > static_cast<int>(aimed_core_numbers));
  a.terms = {{'+', {a.add(p, m), a.add(m, q)}}};
  return a.text();
}

std::string precedence(aimer_t& a, uint64_t) {
  a.reset();
  aimed_term_t first{'+', {a.add(1, 1)}};
  if (a.chance(30)) first.factors.push_back(a.add(1, 1));
  a.terms = {first, {a.chance(50) ? '+' : '-', {a.add(1, 1), a.add(1, 1)}}};
  return a.text();
}

std::string associativity(aimer_t& a, uint64_t index) {
  // A-B-C, A-B+C, then a chain of three or four terms with a '-' early.
  static const std::vector<std::string> chains = {"--", "-+", "+--", "-++", "--+", "-+-"};
  const std::string ops = in_turn(index, 3) < 2 ? chains[index % 3] : a.pick(chains);
  a.reset();
  a.terms = {{'+', {a.add(1, 1)}}};
  for (char op : ops) a.terms.push_back({op, {a.add(1, 1)}});
  return a.text();
}

std::string wrapping(aimer_t& a, uint64_t index) {
  a.reset();
  const size_t x = a.add(1, 1), y = a.add(1, 1);
  auto set = [&](size_t m, int64_t v) { a.mats[m].numbers[0] = std::to_string(v); };
  switch (in_turn(index, 3)) {
    case 0:  // a sum past the largest value
      set(x, INT32_MAX - a.between(0, 9));
      set(y, a.between(10, 1000));
      a.terms = {{'+', {x}}, {'+', {y}}};
      break;
    case 1:  // a product of two large values
      set(x, a.between(46341, 1 << 24));
      set(y, a.between(46341, 1 << 24));
      a.terms = {{'+', {x, y}}};
      break;
    default: {  // such a product, and a large sum after it
      set(x, a.between(46341, 1 << 24));
      set(y, a.between(46341, 1 << 24));
      const size_t z = a.add(1, 1);
      set(z, a.between(1 << 30, INT32_MAX));
      a.terms = {{'+', {x, y}}, {'+', {z}}};
    }
  }
  return a.text();
}

std::string big_numbers(aimer_t& a, uint64_t index) {
  a.reset();
  const size_t m = a.add(2, 2, true);
  for (int k = a.between(1, 3); k > 0; --k) {
    // Beyond 32 bits; beyond 64 in every other instance; negative in every third.
    std::string s = k == 1 && in_turn(index, 3) == 2 ? "-" : "";
    s += static_cast<char>('1' + a.below(9));
    for (int d = k == 1 && index % 2 ? a.between(20, 24) : a.between(11, 13); d > 0; --d)
      s += static_cast<char>('0' + a.below(10));
    a.mats[m].numbers[a.below(4)] = s;
  }
  a.terms = {{'+', {m}}};
  return a.text();
}

std::string letters(aimer_t& a, uint64_t index) {
  // Over the group's instances every letter from F to Z comes in turn, the
  // last ones first.
  const std::string later = "WXYZFGHIJKLMNOPQRSTUV";
  std::string mine;
  for (size_t k = 0; k < 4; ++k) mine += later[(index * 4 + k) % later.size()];
  a.core(mine);
  while (a.mats.size() < mine.size()) a.add(1, 1);  // every letter of the four defined
  return a.text();
}

std::string names(aimer_t& a, uint64_t index) {
  const int kind = rejected_kind(index, 3);
  a.core();
  if (kind == 1)  // a lowercase letter in the expression, for a letter defined
    return with_expression(a, a.expression() + "+" + static_cast<char>(a.mats[0].name - 'A' + 'a'));
  if (kind == 0) a.mats.push_back({static_cast<char>('a' + a.below(26)), 1, 1, {a.telling()}});
  if (kind == 2)
    a.mats.push_back({a.pick(std::vector<char>{'_', '^', '\xc1'}), 1, 1, {a.telling()}});
  return a.text();  // the defined byte names nothing the expression uses
}

std::string number_forms(aimer_t& a, uint64_t index) {
  const int kind = in_turn(index, 4);
  a.core();
  const size_t chosen = a.below(a.mats.size());
  for (size_t k = 0; k < a.mats.size(); ++k) {
    if (k != chosen && (kind == 3 || a.chance(60))) continue;
    std::string& n = a.mats[k].numbers[0];
    switch (kind) {
      case 0: n = "+" + n; break;
      case 1:  // as octal it reads otherwise
        n = std::string(static_cast<size_t>(a.between(1, 2)), '0') +
            std::to_string(a.between(10, 99));
        break;
      case 2: n = "-" + n; break;
      default: n = std::string(a.chance(50) ? "-" : "+") + " " + n;  // rejected
    }
  }
  return a.text();
}

// Blanks and tabs in the definitions: at every place now and then, and at
// one place in turn (before a name, before '=', after '=', after ']', a
// tab, the empty line) always, in the first definition.
std::string blanks(aimer_t& a, uint64_t index) {
  const int must = in_turn(index, 6);
  a.core();
  const char first = a.mats[0].name;
  static const at_t sure[] = {at_t::before_name, at_t::before_equals, at_t::after_equals,
                              at_t::after_close};
  const auto spacer = [&](at_t at, const aimed_matrix_t& m) {
    const bool mine = m.name == first;
    if (mine && must < 4 && at == sure[must]) return a.blank();
    if (mine && must == 4 && at == at_t::before_equals) return a.tab();
    std::string s = a.chance(40) ? a.blank() : "";
    return at == at_t::between && s.empty() ? std::string(" ") : s;
  };
  const std::string defs = a.definitions(spacer);
  const std::string line = must == 5 || a.chance(40) ? a.blank() : "";
  return defs + line + "\n" + a.expression() + "\n";
}

// Blanks and tabs in the expression: before names, before operators, at
// the end; a tab in every other instance.
std::string expression_blanks(aimer_t& a, uint64_t index) {
  a.core();
  bool placed = false;
  const auto spacer = [&](in_expression_t at) {
    if (!placed && (a.chance(50) || at == in_expression_t::at_end)) {
      placed = true;
      return index % 2 == 0 ? a.tab() : std::string(" ");
    }
    return a.chance(40) ? a.blank() : "";
  };
  return a.text(nullptr, spacer);
}

std::string multiline(aimer_t& a, uint64_t index) {
  const int kind = in_turn(index, 5);
  core_with_operator(a);
  const char first = a.mats[0].name;
  switch (kind) {
    case 0:  // a line break inside the brackets: accepted
      return a.text([&](at_t at, const aimed_matrix_t& m) {
        const bool here =
            m.name == first && at == (index % 2 ? at_t::after_open : at_t::before_close);
        return here ? std::string(a.chance(50) ? "\n" : " \n") : "";
      });
    case 1: {  // a line break before an operator: accepted
      bool placed = false;
      return a.text(nullptr, [&](in_expression_t at) {
        if (at != in_expression_t::before_operator || placed) return std::string();
        placed = true;
        return std::string("\n");
      });
    }
    case 2:  // between the letter and '=', or '=' and '[': rejected
      return a.text([&](at_t at, const aimed_matrix_t& m) {
        const bool here =
            m.name == first && at == (index % 2 ? at_t::before_equals : at_t::after_equals);
        return std::string(here ? "\n" : "");
      });
    case 3: {  // after an operator: rejected
      std::string e = a.expression();
      e.insert(e.find_first_of("+-*") + 1, "\n");
      return with_expression(a, e);
    }
    default:  // an empty line before the expression: rejected
      return a.definitions() + "\n\n" + a.expression() + "\n";
  }
}

std::string carriage_returns(aimer_t& a, uint64_t index) {
  const int kind = in_turn(index, 5);
  a.core();
  const char first = a.mats[0].name;
  switch (kind) {
    case 0:
    case 1:  // inside the brackets, where it is white space
      return a.text([&](at_t at, const aimed_matrix_t& m) {
        const bool here = m.name == first && at == (kind ? at_t::after_open : at_t::before_close);
        return std::string(here ? (a.chance(50) ? "\r" : " \r") : "");
      });
    case 2:  // a definition's line ends with it
      return a.text([&](at_t at, const aimed_matrix_t& m) {
        return std::string(m.name == first && at == at_t::after_close ? "\r" : "");
      });
    case 3: return with_expression(a, a.expression() + "\r");          // the expression's line
    default: return a.definitions() + "\r\n" + a.expression() + "\n";  // the empty line
  }
}

std::string empty(aimer_t& a, uint64_t index) {
  static const std::vector<std::string> forms = {"[]", "", "[ ]", "[;]", "[ ; ]"};
  const int kind = in_turn(index, 5);
  a.reset();
  if (kind == 1) {  // an empty matrix beside the matrix the expression names
    const bool before = a.chance(50);
    if (before) a.add(0, 0);
    const size_t x = a.add(1, 1);
    if (!before) a.add(0, 0);
    a.mats[before ? 0 : 1].empty_form = a.pick(std::vector<std::string>{"[]", "[ ]", "[;]"});
    a.terms = {{'+', {x}}};
    return a.text();
  }
  const int n = a.between(1, 3);
  for (int i = 0; i < n; ++i) a.mats[a.add(0, 0)].empty_form = forms[static_cast<size_t>(kind)];
  a.terms.push_back({'+', {0}});
  if (n > 1 && a.chance(50)) a.terms[0].factors.push_back(1);
  if (a.chance(50)) a.terms.push_back({a.chance(50) ? '+' : '-', {a.below(uint64_t(n))}});
  return a.text();
}

std::string shapes(aimer_t& a, uint64_t index) {
  a.reset();
  const int n = a.between(2, 6);
  switch (in_turn(index, 4)) {
    case 0:
      a.terms = {{'+', {a.add(1, n, true)}}, {a.chance(50) ? '+' : '-', {a.add(1, n, true)}}};
      break;
    case 1:
      a.terms = {{'+', {a.add(n, 1, true)}}, {a.chance(50) ? '+' : '-', {a.add(n, 1, true)}}};
      break;
    case 2: a.terms = {{'+', {a.add(1, n, true), a.add(n, 1, true)}}}; break;
    default: a.terms = {{'+', {a.add(n, 1, true), a.add(1, n, true)}}};
  }
  return a.text();
}

// Larger with each instance: the first just past usual_side, so that a
// program slow on large inputs fails first on a small one.
std::string large(aimer_t& a, uint64_t index) {
  a.reset();
  const int big = usual_side + 1 + static_cast<int>(std::min<uint64_t>(index, 9) * 29 / 9);
  const int other = a.between(2, std::min(big, 2 + 4 * static_cast<int>(index)));
  const bool wide = a.chance(50);
  const int r = wide ? other : big, c = wide ? big : other;
  a.terms = {{'+', {a.add(r, c, true)}}};
  if (index > 0 && a.chance(70)) a.terms.push_back({a.chance(50) ? '+' : '-', {a.add(r, c, true)}});
  return a.text();
}

std::string redefinition(aimer_t& a, uint64_t) {
  a.core();
  aimed_matrix_t again = a.mats[a.terms[a.below(a.terms.size())].factors[0]];
  if (a.chance(40)) again.rows = again.cols = 2;
  again.numbers.clear();
  for (int i = 0; i < again.rows * again.cols; ++i) again.numbers.push_back(a.telling());
  a.mats.push_back(again);
  return a.text();
}

std::string mismatch(aimer_t& a, uint64_t index) {
  a.reset();
  const int p = a.between(1, 2) + 1, q = 5 - p;  // 2 and 3, or 3 and 2
  switch (rejected_kind(index, 3)) {
    case -1:  // sizes that fit
      a.terms = {{'+', {a.add(2, 2)}}, {a.chance(50) ? '+' : '-', {a.add(2, 2)}}};
      break;
    case 0: {  // a product whose inner sizes differ (its outer ones are equal)
      int m, m2;
      do {
        m = a.between(1, 3);
        m2 = a.between(1, 3);
      } while (m == m2 || p * (m + m2) > static_cast<int>(aimed_core_numbers));
      a.terms = {{'+', {a.add(p, m), a.add(m2, p)}}};
      break;
    }
    case 1:  // a sum of as many elements, in another shape
      a.terms = {{'+', {a.add(p, q)}}, {a.chance(50) ? '+' : '-', {a.add(q, p)}}};
      break;
    default:  // a sum of matrices of other element counts
      a.terms = {{'+', {a.add(p, 1)}}, {a.chance(50) ? '+' : '-', {a.add(q, 3)}}};
  }
  return a.text();
}

// The faults of a malformed definition (each but its look-alike), in turn.
enum class definition_fault_t {
  no_equals,
  no_bracket,
  text_after,
  double_bracket,
  double_equals,
  two_letters,
  no_closing,
  count
};

// The definition `def` (one line, `X=[...]`) with the fault f.
std::string with_fault(std::string def, definition_fault_t f) {
  using enum_t = definition_fault_t;
  const size_t open = def.find('['), close = def.rfind(']');
  switch (f) {
    case enum_t::no_equals: def.erase(1, 1); break;
    case enum_t::no_bracket: def.erase(open, 1); break;
    case enum_t::text_after: def.insert(close + 1, " x"); break;
    case enum_t::double_bracket: def.insert(close, "]"); break;
    case enum_t::double_equals: def.insert(1, "="); break;
    case enum_t::two_letters: def.insert(1, 1, def[0] == 'Z' ? 'A' : char(def[0] + 1)); break;
    case enum_t::no_closing: def.erase(close, 1); break;
    case enum_t::count: break;
  }
  return def;
}

std::string malformed(aimer_t& a, uint64_t index) {
  const int kind = rejected_kind(index, static_cast<int>(definition_fault_t::count));
  a.core();
  if (kind < 0) return a.text();
  // A definition the expression uses: with the fault read past, the input is right.
  const size_t d = a.terms[0].factors[0];
  std::string text;
  for (size_t i = 0; i < a.mats.size(); ++i)
    text += i == d ? with_fault(a.definition(a.mats[i]), definition_fault_t(kind))
                   : a.definition(a.mats[i]);
  return text + "\n" + a.expression() + "\n";
}

std::string rows(aimer_t& a, uint64_t index) {
  static const std::vector<std::string> faults = {
      "[%a %b; %c]",      "[%a %b; %c %d %e]", "[%a %b; %c %d;]", "[;%a %b; %c %d]",
      "[%a, %b; %c, %d]", "[%a %b; %c.5 %d]",  "[%a %b;; %c %d]"};
  const int kind = rejected_kind(index, static_cast<int>(faults.size()));
  a.reset();
  const size_t m = a.add(2, 2);
  a.terms = {{'+', {m}}};
  if (a.chance(50)) a.add(1, 1);  // a definition the expression does not use
  if (kind < 0) return a.text();
  std::string body = faults[static_cast<size_t>(kind)];
  for (char k : std::string("abcde")) {
    const size_t at = body.find(std::string("%") + k);
    if (at != std::string::npos) body.replace(at, 2, a.telling());
  }
  std::string text;
  for (size_t i = 0; i < a.mats.size(); ++i)
    text += i == m ? std::string(1, a.mats[i].name) + "=" + body + "\n" : a.definition(a.mats[i]);
  return text + "\n" + a.expression() + "\n";
}

std::string bad_expression(aimer_t& a, uint64_t index) {
  enum fault_t {
    leading_sign,
    junk_after,
    trailing_operator,
    two_names,
    double_operator,
    parenthesis,
    digit,
    empty_expression,
    count
  };
  const int kind = rejected_kind(index, count);
  a.core();
  std::string e = a.expression();
  const char first = e[0];
  switch (kind) {
    case -1: break;
    case leading_sign: e.insert(0, 1, a.chance(50) ? '-' : '+'); break;
    case junk_after: e += ";"; break;
    case trailing_operator: e += a.chance(50) ? "+" : "*"; break;
    case two_names: e += first; break;
    case double_operator: e += std::string(a.chance(50) ? "+*" : "--") + first; break;
    case parenthesis: e = "(" + e + ")"; break;
    case digit: e += "*" + a.digit(); break;
    default: e.clear();
  }
  return with_expression(a, e);
}

std::string input_end(aimer_t& a, uint64_t index) {
  a.core();
  const std::string defs = a.definitions();
  switch (in_turn(index, 5)) {
    case 0: {  // inside the last definition, wherever it is cut
      const size_t start = defs.rfind('\n', defs.size() - 2) + 1;
      const size_t cut = start + 1 + a.below(defs.size() - start - 1);
      return defs.substr(0, cut);
    }
    case 1:  // the expression without its final newline: accepted
      return defs + "\n" + a.expression();
    case 2: return defs.substr(0, defs.size() - 1);  // right after the last ']'
    case 3: return defs;                             // no empty line, no expression
    default: return defs + "\n";                     // the empty line, then nothing
  }
}

std::string time_instance(aimer_t& a, uint64_t index) {
  // Diagonal matrices of 0 and 1: their products keep every value at 0 or
  // 1, so nothing wraps and only the length of the work counts; and a
  // product of them is the same however it is computed, so that a fault of
  // products costs its own group only. No number has a sign, and the
  // terms are all added.
  a.reset();
  for (int k = 0; k < 3; ++k) {
    const size_t m = a.add(usual_side, usual_side);
    for (int i = 0; i < usual_side; ++i)
      for (int j = 0; j < usual_side; ++j)
        a.mats[m].numbers[static_cast<size_t>(i * usual_side + j)] =
            i == j && a.chance(80) ? "1" : "0";
  }
  aimed_term_t chain{'+', {}};
  for (uint64_t f = 0; f < 100 + 20 * index; ++f) chain.factors.push_back(a.below(3));
  a.terms.push_back(chain);
  for (uint64_t t = 0; t < 100 + 40 * index; ++t) a.terms.push_back({'+', {a.below(3)}});
  return a.text();
}

std::string error_report(aimer_t& a, uint64_t index) {
  const int kind = rejected_kind(index, 2);
  a.core();
  // A letter of the first ones that names no matrix.
  char unused = 'A';
  while (std::any_of(a.mats.begin(), a.mats.end(),
                     [&](const aimed_matrix_t& m) { return m.name == unused; }))
    ++unused;
  if (kind < 0) return a.text();
  if (kind == 0) return with_expression(a, std::string(1, unused));  // the name alone
  std::string e = a.expression();
  size_t names = 0;
  for (char c : e) names += c >= 'A' && c <= 'Z';
  size_t k = a.below(names);
  for (char& c : e)
    if (c >= 'A' && c <= 'Z' && k-- == 0) c = unused;
  return with_expression(a, e);
}

// FNV-1a, spelled out because std::hash may give other values in another library, and these values
// decide the instances. The unsigned char keeps the result independent of whether char is signed.
uint64_t name_hash(const std::string& s) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

}  // namespace

const std::vector<aim_t>& aims() {
  static const std::vector<aim_t> table = {
      {"basic", 4, "sums and differences of matrices of 2 x 2 to 3 x 3", basic},
      {"products", 4, "products of matrices of up to 3 x 3", products},
      {"precedence", 4, "a product after a sum or difference: * binds tighter", precedence},
      {"associativity", 4, "chains of + and -, evaluated from the left", associativity},
      {"wrapping", 4, "sums and products that wrap at 32 bits", wrapping},
      {"big-numbers", 4, "numbers beyond 32 bits, read as the reference reads them", big_numbers},
      {"letters", 4, "matrix names beyond the first few letters, up to Z", letters},
      {"names", 4, "names that are no capital letter: lowercase letters and other bytes", names},
      {"number-forms", 4, "signs and leading zeros in numbers", number_forms},
      {"blanks", 4, "blanks and tabs in definitions and on the empty line", blanks},
      {"expression-blanks", 4, "blanks and tabs in the expression", expression_blanks},
      {"multiline", 4, "line breaks inside a definition and around operators", multiline},
      {"carriage-returns", 4, "carriage returns inside brackets and at line ends",
       carriage_returns},
      {"empty", 4, "empty matrices: [], [ ], [;]", empty},
      {"shapes", 4, "1 x n and n x 1 matrices", shapes},
      {"large", 4, "more than 10 rows or columns", large},
      {"redefinition", 4, "a letter defined twice: the first definition counts", redefinition},
      {"mismatch", 4, "sums and products whose sizes do not fit", mismatch},
      {"malformed", 4, "malformed definitions: the name, = and [ and what follows ]", malformed},
      {"rows", 4, "malformed rows inside the brackets", rows},
      {"bad-expression", 4, "malformed expressions", bad_expression},
      {"input-end", 4, "input that ends early, or without its final newline", input_end},
      {"time", 4, "long expressions of 10 x 10 matrices, within the time limit", time_instance},
      {format_group, 4, "the result line exactly: blanks, brackets, final newline, status 0",
       nullptr},
      {error_report_group, 4, "the error message on standard error and status 100", error_report},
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
