// The peer that bench/workloads.py times the program against: the same task
// written as a plain C++ program on Eigen. It reads the definitions and the
// expression from standard input, evaluates with * before + and -, and
// writes the result line, or "Error: Chybny vstup!" with status 100.
//
// It gives the program's output and exit status on the benchmark workloads
// (bench/workloads.py checks that), and the judge finds no difference on its
// corpus and random instances; it reports a size mismatch in a sum at once,
// not at the end of the input, which changes only how much input it reads.
// Elements are int32_t, the type Eigen vectorises; the build adds -fwrapv
// so that wrapping products and sums are defined.
#include <Eigen/Core>

#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using Matrix = Eigen::Matrix<int32_t, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

[[noreturn]] void reject() {
  std::fputs("Error: Chybny vstup!\n", stderr);
  std::exit(100);
}

std::string read_all(FILE* in) {
  std::string text;
  std::array<char, 1 << 16> chunk;
  size_t got;
  while ((got = std::fread(chunk.data(), 1, chunk.size(), in)) > 0) text.append(chunk.data(), got);
  return text;
}

class Reader {
 public:
  explicit Reader(std::string text) : text_(std::move(text)) {}

  int peek() const { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : EOF; }
  int next() { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_++]) : EOF; }

  // blanks = { ' ' | '\t' }
  void skip_blanks() {
    while (peek() == ' ' || peek() == '\t') ++pos_;
  }
  // space = { any white-space character }
  void skip_space() {
    while (peek() != EOF && std::isspace(peek())) ++pos_;
  }
  // gap = { " " | "\t" | "\n" }
  void skip_gap() {
    while (peek() == ' ' || peek() == '\t' || peek() == '\n') ++pos_;
  }

  // number = space [ "+" | "-" ] digit { digit }; false when no digit comes
  // (a sign before it stays read). The value is clamped to 64 bits, then
  // keeps its low 32, as the C library's %d conversion gives it.
  bool number(int32_t& value) {
    skip_space();
    bool negative = false;
    if (peek() == '+' || peek() == '-') negative = next() == '-';
    if (!std::isdigit(peek())) return false;
    constexpr uint64_t cutoff = UINT64_C(922337203685477580);  // (2^63 - 1) / 10
    const uint64_t last = negative ? 8 : 7;                    // last digit of 2^63 or 2^63 - 1
    uint64_t v = 0;
    bool clamped = false;
    while (std::isdigit(peek())) {
      uint64_t d = static_cast<uint64_t>(next() - '0');
      if (v < cutoff || (v == cutoff && d <= last))
        v = v * 10 + d;
      else
        clamped = true;
    }
    if (clamped) v = cutoff * 10 + last;
    value = static_cast<int32_t>(static_cast<uint32_t>(negative ? 0 - v : v));
    return true;
  }

 private:
  std::string text_;
  size_t pos_ = 0;
};

struct Definitions {
  std::array<Matrix, 26> matrix;
  std::array<bool, 26> defined{};

  const Matrix& find(int letter) const {
    if (letter < 'A' || letter > 'Z' || !defined[letter - 'A']) reject();
    return matrix[letter - 'A'];
  }
};

// definition = letter blanks "=" blanks "[" row { blanks ";" row } blanks "]" blanks "\n"
void read_definition(Reader& in, int letter, Definitions& defs) {
  if (letter < 'A' || letter > 'Z') reject();
  in.skip_blanks();
  if (in.next() != '=') reject();
  in.skip_blanks();
  if (in.next() != '[') reject();
  std::vector<int32_t> numbers;
  size_t cols = 0, rows = 0;
  for (;;) {
    size_t before = numbers.size();
    int32_t value;
    while (in.number(value)) numbers.push_back(value);
    size_t count = numbers.size() - before;
    if (rows == 0)
      cols = count;
    else if (count != cols)
      reject();
    ++rows;
    in.skip_blanks();
    int c = in.next();
    if (c == ']') break;
    if (c != ';') reject();
  }
  in.skip_blanks();
  if (in.next() != '\n') reject();
  int slot = letter - 'A';
  if (defs.defined[slot]) return;  // the first definition of a letter is the one used
  defs.defined[slot] = true;
  if (cols == 0) {
    defs.matrix[slot].resize(0, 0);
    return;
  }
  defs.matrix[slot] = Eigen::Map<const Matrix>(numbers.data(), static_cast<Eigen::Index>(rows),
                                               static_cast<Eigen::Index>(cols));
}

// name = blanks letter
int read_name(Reader& in) {
  in.skip_blanks();
  return in.next();
}
// follower = gap ( "+" | "-" | "*" | end of input )
int read_follower(Reader& in) {
  in.skip_gap();
  int c = in.next();
  if (c != '+' && c != '-' && c != '*' && c != EOF) reject();
  return c;
}

// expression = term { ( "+" | "-" ) term }; term = name { "*" name }
Matrix evaluate(Reader& in, const Definitions& defs) {
  Matrix total;
  int sign = '+';
  bool first = true;
  for (;;) {
    const Matrix* term = &defs.find(read_name(in));
    Matrix product;
    int follower = read_follower(in);
    while (follower == '*') {
      const Matrix& factor = defs.find(read_name(in));
      if (term->cols() != factor.rows()) reject();
      product = *term * factor;  // Eigen forms the product in a temporary first
      term = &product;
      follower = read_follower(in);
    }
    if (first) {
      total = *term;
      first = false;
    } else {
      if (term->rows() != total.rows() || term->cols() != total.cols()) reject();
      if (sign == '+')
        total += *term;
      else
        total -= *term;
    }
    if (follower == EOF) return total;
    sign = follower;
  }
}

void write_result(const Matrix& m) {
  std::string out;
  out.reserve(static_cast<size_t>(m.size()) * 12 + 4);
  out += '[';
  char digits[16];
  for (Eigen::Index r = 0; r < m.rows(); ++r) {
    if (r > 0) out += "; ";
    for (Eigen::Index c = 0; c < m.cols(); ++c) {
      if (c > 0) out += ' ';
      auto end = std::to_chars(digits, digits + sizeof digits, m(r, c)).ptr;
      out.append(digits, end);
    }
  }
  out += "]\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
}

}  // namespace

int main() {
  Reader in(read_all(stdin));
  Definitions defs;
  for (;;) {
    in.skip_blanks();
    int c = in.next();
    if (c == '\n') break;
    read_definition(in, c, defs);
  }
  write_result(evaluate(in, defs));
  return std::fflush(stdout) == 0 ? 0 : 74;
}
