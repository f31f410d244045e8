// The number reader against the C library's own "%d" conversion: the same
// values, the same successes and failures, and the same first unread
// character, whatever the chunking of the input.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "input.h"
#include "test_util.h"

namespace {

// What a run of conversions saw, up to the end of the text: each value, and
// for each failure the character that the next character read returns.
std::vector<std::string> with_libc(const std::string& text) {
  std::vector<std::string> seen;
  std::string copy = text;
  FILE* f = fmemopen(copy.empty() ? nullptr : &copy[0], copy.size(), "r");
  if (copy.empty()) f = fopen("/dev/null", "r");
  for (;;) {
    int v = 0;
    if (fscanf(f, "%d", &v) == 1) {
      seen.push_back(std::to_string(v));
      continue;
    }
    int next = fgetc(f);
    seen.push_back("fail, next " + std::to_string(next));
    if (next == EOF) break;
  }
  fclose(f);
  return seen;
}

std::vector<std::string> with_reader(const std::string& text, size_t chunk, size_t buffer) {
  string_input src(text, chunk, buffer);
  std::vector<std::string> seen;
  for (;;) {
    int32_t v = 0;
    if (in_scan_int(src.in, v)) {
      seen.push_back(std::to_string(v));
      continue;
    }
    int next = in_getc(src.in);
    seen.push_back("fail, next " + std::to_string(next));
    if (next == IN_EOF) break;
  }
  return seen;
}

const char* const kTricky[] = {
    "0", "7", "-0", "+7", "007", "-007", "+0000", " \t\n\v\f\r42x", "1 2 3;4 5 6]",
    "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967295", "4294967296",
    "4294967297", "-4294967297", "9223372036854775807", "9223372036854775808",
    "9223372036854775809", "-9223372036854775807", "-9223372036854775808",
    "-9223372036854775809", "18446744073709551615", "18446744073709551616",
    "99999999999999999999", "-99999999999999999999", "00000000000000000000000000000000012",
    "-0000000000000000000000009223372036854775808", "12345678901234567890123", "-", "+", "-x",
    "- 5", "--5", "+-5", "-]", "1 2 -]", "1 -\n]", "x", "", "   ", "\n\n", "]", "5]", "1e5",
    "0x10", "12a", "\x80", "\xff" "5", "\r\n7\r",
    "1;2", "3\t\t;", "+\n5"};

TEST(NumberReader, MatchesTheCLibraryOnTrickyInputs) {
  for (const char* text : kTricky) {
    std::vector<std::string> want = with_libc(text);
    for (size_t chunk : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{1} << 20})
      EXPECT_EQ(with_reader(text, chunk, 64), want) << "input '" << text << "' chunk " << chunk;
  }
}

TEST(NumberReader, NulByteStopsTheNumber) {
  std::string text("12\0" "3", 4);
  EXPECT_EQ(with_reader(text, 1, 4), with_libc(text));
}

TEST(NumberReader, HugeDigitRunsClampAcrossManyRefills) {
  for (const char* sign : {"", "-", "+"}) {
    std::string text = std::string(sign) + std::string(100000, '9') + " 5";
    EXPECT_EQ(with_reader(text, 4096, 512), with_libc(text)) << sign;
    std::string zeros = std::string(sign) + std::string(100000, '0') + "123 x";
    EXPECT_EQ(with_reader(zeros, 100, 64), with_libc(zeros)) << sign;
  }
}

TEST(NumberReader, ManyNumbersLargerThanTheBuffer) {
  std::string text;
  for (int i = -5000; i < 5000; ++i) text += std::to_string(i * 7919) + (i % 13 ? " " : "\n");
  text += ";";
  EXPECT_EQ(with_reader(text, 4093, 1000), with_libc(text));
}

TEST(Reader, EndOfInputIsSticky) {
  string_input src("a", 1, 8);
  EXPECT_EQ(in_getc(src.in), 'a');
  EXPECT_EQ(in_getc(src.in), IN_EOF);
  EXPECT_EQ(in_getc(src.in), IN_EOF);
  int32_t v;
  EXPECT_FALSE(in_scan_int(src.in, v));
}

TEST(Reader, BlankSkippingStopsAtTheRightCharacters) {
  string_input src(" \t\n \t\r x", 2, 4);
  EXPECT_EQ(in_skip_blanks(src.in), '\n');
  EXPECT_EQ(in_skip_blanks_newlines(src.in), '\r');
  EXPECT_EQ(in_skip_blanks_newlines(src.in), 'x');
  EXPECT_EQ(in_skip_blanks(src.in), IN_EOF);
}

}  // namespace

namespace {

// Random text over the characters that matter, read with random chunk
// sizes: every value, failure and unread character as the C library's.
TEST(NumberReader, MatchesTheCLibraryOnRandomText) {
  const char alphabet[] = "0123456789000999  \t\n\r\v+-;]x";
  uint32_t state = 2463534242u;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    size_t len = next() % 120;
    for (size_t i = 0; i < len; ++i) text += alphabet[next() % (sizeof alphabet - 1)];
    size_t chunk = 1 + next() % 40;
    size_t buffer = 8 + next() % 64;
    EXPECT_EQ(with_reader(text, chunk, buffer), with_libc(text)) << "'" << text << "'";
  }
}

}  // namespace
