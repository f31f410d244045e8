// The number reader against the C library's own "%d" conversion: the same
// values, the same successes and failures, and the same first unread
// character, whatever the chunking of the input.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "input.h"
#include "input_bulk.h"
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

// The same with the reader; with a bulk reader, reading in bulk wherever it
// allows it, into `room` values at a time, as the definition reader does.
std::vector<std::string> with_reader(const std::string& text, size_t chunk, size_t buffer,
                                     const in_bulk_variant_t* bulk = nullptr, size_t room = 40) {
  string_input src(text, chunk, buffer);
  std::vector<std::string> seen;
  for (;;) {
    if (bulk) {
      std::vector<int32_t> values(room);
      size_t got = bulk->scan(src.in, values.data(), room);
      EXPECT_LE(got, room);
      for (size_t i = 0; i < got; ++i) seen.push_back(std::to_string(values[i]));
    }
    int32_t v = 0;
    if (in_scan_int(src.in, v)) {
      seen.push_back(std::to_string(v));
      continue;
    }
    int next = in_getc(src.in);
    seen.push_back("fail, next " + std::to_string(next));
    if (next == kInEof) break;
  }
  return seen;
}

std::vector<std::string> with_bulk_reader(const std::string& text, size_t chunk, size_t buffer) {
  return with_reader(text, chunk, buffer, &in_bulk_chosen());
}

// Every copy of the bulk reader that this processor runs.
std::vector<const in_bulk_variant_t*> runnable_bulk_readers() {
  std::vector<const in_bulk_variant_t*> v;
  variant_each_here(in_bulk_variant_list(),
                    [&](const in_bulk_variant_t& bulk) { v.push_back(&bulk); });
  return v;
}

// clang-format off
const char* const kTricky[] = {
    "0", "7", "-0", "+7", "007", "-007", "+0000", " \t\n\v\f\r42x", "1 2 3;4 5 6]",
    "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967295", "4294967296",
    "4294967297", "-4294967297", "9223372036854775807", "9223372036854775808",
    "9223372036854775809", "-9223372036854775807", "-9223372036854775808",
    "-9223372036854775809", "18446744073709551615", "18446744073709551616",
    "99999999999999999999", "-99999999999999999999", "00000000000000000000000000000000012",
    "-0000000000000000000000009223372036854775808", "12345678901234567890123", "-", "+", "-x",
    "- 5", "--5", "+-5", "-]", "1 2 -]", "1 -\n]", "x", "", "   ", "\n\n", "]", "5]", "1e5",
    "0x10", "12a", "\x80", "\3775", "\r\n7\r",
    "1;2", "3\t\t;", "+\n5"};
// clang-format on

TEST(NumberReader, MatchesTheCLibraryOnTrickyInputs) {
  for (const char* text : kTricky) {
    std::vector<std::string> want = with_libc(text);
    for (size_t chunk : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{1} << 20}) {
      EXPECT_EQ(with_reader(text, chunk, 64), want) << "input '" << text << "' chunk " << chunk;
      EXPECT_EQ(with_bulk_reader(text, chunk, 200), want) << "bulk '" << text << "' " << chunk;
    }
  }
}

TEST(NumberReader, NulByteStopsTheNumber) {
  std::string text("12\0003", 4);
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
  EXPECT_EQ(with_bulk_reader(text, 4093, 1000), with_libc(text));
  EXPECT_EQ(with_bulk_reader(text, 1 << 20, 1 << 20), with_libc(text));
}

TEST(Reader, EndOfInputIsSticky) {
  string_input src("a", 1, 8);
  EXPECT_EQ(in_getc(src.in), 'a');
  EXPECT_EQ(in_getc(src.in), kInEof);
  EXPECT_EQ(in_getc(src.in), kInEof);
  int32_t v;
  EXPECT_FALSE(in_scan_int(src.in, v));
}

TEST(Reader, BlankSkippingStopsAtTheRightCharacters) {
  string_input src(" \t\n \t\r x", 2, 4);
  EXPECT_EQ(in_skip_blanks(src.in), '\n');
  EXPECT_EQ(in_skip_blanks_newlines(src.in), '\r');
  EXPECT_EQ(in_skip_blanks_newlines(src.in), 'x');
  EXPECT_EQ(in_skip_blanks(src.in), kInEof);
}

}  // namespace

namespace {

// Random text over the characters that matter, read with random chunk
// sizes: every value, failure and unread character as the C library's.
TEST(NumberReader, MatchesTheCLibraryOnRandomText) {
  const char alphabet[] = "0123456789000999  \t\n\r\v+-;]x";
  test_rng next{2463534242u};
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    size_t len = next() % 120;
    for (size_t i = 0; i < len; ++i) text += alphabet[next() % (sizeof alphabet - 1)];
    size_t chunk = 1 + next() % 40;
    size_t buffer = 8 + next() % 64;
    std::vector<std::string> want = with_libc(text);
    EXPECT_EQ(with_reader(text, chunk, buffer), want) << "'" << text << "'";
    EXPECT_EQ(with_bulk_reader(text, chunk, buffer), want) << "bulk '" << text << "'";
    EXPECT_EQ(with_bulk_reader(text, 1 << 20, 256), want) << "bulk '" << text << "'";
  }
}

// Long runs of short numbers with every kind of separator, signs glued to
// numbers, and occasional breaks, read in bulk from a large buffer.
TEST(NumberReader, BulkReadingMatchesTheCLibrary) {
  const char* const pieces[] = {" ",          "  ",        "\n",  "\t",  "\r\n", " -",
                                " +",         "-",         "+",   " 0",  "00",   " 12345678",
                                " 123456789", " 99999999", " -0", "\v\f"};
  uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  for (int round = 0; round < 400; ++round) {
    std::string text;
    while (text.size() < 3000) {
      text += pieces[next() % (sizeof pieces / sizeof *pieces)];
      text += std::to_string(next() % 100000);
      if (next() % 500 == 0) text += "+-;]x"[next() % 5];
    }
    std::vector<std::string> want = with_libc(text);
    EXPECT_EQ(with_bulk_reader(text, 1 << 20, 4096), want) << text;
    EXPECT_EQ(with_bulk_reader(text, 1 + next() % 300, 512), want) << text;
  }
}

// Long stretches of numbers of up to 8 digits, short ones mostly, which the
// bulk readers take 64 bytes at a time: every separator and sign, a number
// across every block boundary (the text is shifted by 0 to 63 blanks), and
// now and then a byte that stops the stretch (a stray character, a sign
// without a digit, a long number), read into rooms small and large.
TEST(NumberReader, EveryBulkReaderMatchesTheCLibraryOnLongStretches) {
  const char* const gaps[] = {" ",  " ", " ", "\n",   "\t",   " -",
                              " +", "-", "+", "\r\n", "\v\f", "  "};
  const char* const breaks[] = {"x", ";", "]", "- ", "+\n", "-+", " 123456789", "0000000001"};
  test_rng next{20270102u};
  for (const in_bulk_variant_t* bulk : runnable_bulk_readers()) {
    for (int round = 0; round < 256; ++round) {
      std::string text(static_cast<size_t>(round % 64), ' ');
      const uint32_t break_odds = round % 4 == 0 ? 0 : 20 + next() % 400;  // none in a quarter
      const uint32_t long_odds = 1 + round % 3 * 4;  // numbers of 5 to 8 digits: 1 in 1, 5, 9
      while (text.size() < 1500) {
        text += gaps[next() % (sizeof gaps / sizeof *gaps)];
        const size_t digits = next() % long_odds == 0 ? 5 + next() % 4 : 1 + next() % 4;
        for (size_t d = 0; d < digits; ++d) text += static_cast<char>('0' + next() % 10);
        if (break_odds && next() % break_odds == 0)
          text += breaks[next() % (sizeof breaks / sizeof *breaks)];
      }
      const std::vector<std::string> want = with_libc(text);
      for (size_t room : {size_t{1}, size_t{33}, size_t{100}, size_t{2000}}) {
        EXPECT_EQ(with_reader(text, 1 << 20, 4096, bulk, room), want) << bulk->name << " " << text;
        EXPECT_EQ(with_reader(text, 1 + next() % 700, 1024, bulk, room), want)
            << bulk->name << " " << text;
      }
    }
  }
}

// Numbers of every length up to 20 digits, with leading zeros and signs,
// between every kind of separator, read by each copy of the bulk reader
// into rooms of every size: the values of the C library's "%d".
TEST(NumberReader, EveryBulkReaderMatchesTheCLibrary) {
  const char* const gaps[] = {" ", "\n", "\t\r\n", " -", " +", "-", "+", "\v\f", "  00"};
  test_rng next{8675309u};
  for (const in_bulk_variant_t* bulk : runnable_bulk_readers()) {
    for (int round = 0; round < 300; ++round) {
      std::string text;
      while (text.size() < 700) {
        text += gaps[next() % (sizeof gaps / sizeof *gaps)];
        const size_t digits = 1 + next() % (next() % 8 ? 10 : 20);
        for (size_t d = 0; d < digits; ++d) text += static_cast<char>('0' + next() % 10);
        if (next() % 300 == 0) text += "+-;]x"[next() % 5];
      }
      const std::vector<std::string> want = with_libc(text);
      for (size_t room : {size_t{1}, size_t{3}, size_t{40}}) {
        EXPECT_EQ(with_reader(text, 1 << 20, 1024, bulk, room), want) << bulk->name << " " << text;
        EXPECT_EQ(with_reader(text, 1 + next() % 200, 256, bulk, room), want)
            << bulk->name << " " << text;
      }
    }
  }
}

TEST(NumberReader, ClassifiersAgree) {
  unsigned char bytes[64 + 8];
  uint32_t state = 99;
  for (const in_bulk_variant_t* bulk : runnable_bulk_readers()) {
    for (int round = 0; round < 2000; ++round) {
      for (auto& b : bytes) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<unsigned char>(
            round % 2 ? state >> 24
                      : " \t\n\v\f\r+-0123456789;]\x80\xff\x08\x0e"[(state >> 24) % 24]);
      }
      const in_classes_t got = bulk->classify(bytes);
      for (int i = 0; i < 64; ++i) {
        const unsigned char b = bytes[i];
        ASSERT_EQ((got.digit >> i) & 1, uint64_t(b >= '0' && b <= '9')) << bulk->name;
        ASSERT_EQ((got.space >> i) & 1, uint64_t(b == ' ' || (b >= 9 && b <= 13))) << bulk->name;
        ASSERT_EQ((got.sign >> i) & 1, uint64_t(b == '+' || b == '-')) << bulk->name;
        ASSERT_EQ((got.minus >> i) & 1, uint64_t(b == '-')) << bulk->name;
      }
    }
  }
}

// The bytes read ahead go back to the source: a next reader gets exactly
// what the conversions and single reads did not consume.
TEST(Reader, GivesBackWhatItDidNotConsume) {
  const std::string text = "12 34x" + std::string(300, 'y');
  string_input src(text, 100, 64);
  int32_t v;
  ASSERT_TRUE(in_scan_int(src.in, v));
  ASSERT_TRUE(in_scan_int(src.in, v));
  EXPECT_FALSE(in_scan_int(src.in, v));
  in_give_back(src.in);
  EXPECT_EQ(src.rest(), text.substr(5));
  EXPECT_EQ(in_getc(src.in), 'x');
}

}  // namespace
