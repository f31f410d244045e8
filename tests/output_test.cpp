/*
 * Checks the number formatters and the buffered output against the C and C++ libraries' own text.
 * Single numbers go through format_int and format_int_plain, runs of numbers through each bulk
 * writer the processor supports. The last tests send text through a 16-byte buffer into a string,
 * once with a sink that stops accepting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "output.h"
#include "output_bulk.h"
#include "test_util.h"

namespace {

std::string formatted(int32_t v) {
  // The longest text, -2147483648, takes 11 characters; the formatter's result marks where the
  // text ends, so no terminator is needed.
  char buf[16];
  return std::string(buf, format_int(buf, v));
}

std::string formatted_plain(int32_t v) {
  char buf[16];
  return std::string(buf, format_int_plain(buf, v));
}

TEST(Formatter, MatchesPrintfAtTheLimitsAndEveryDigitCount) {
  std::vector<int32_t> values = {0, INT32_MIN, INT32_MAX, INT32_MIN + 1, -1, 1};
  // Each power of ten and its neighbours, such as 99, 100 and 101, sit where the digit count
  // changes. The 64-bit type lets p step to 10^10 and end the loop.
  for (int64_t p = 1; p <= 1000000000; p *= 10) {
    for (int64_t d : {-1, 0, 1}) {
      values.push_back(static_cast<int32_t>(p + d));
      values.push_back(static_cast<int32_t>(-(p + d)));
    }
  }
  for (int32_t v : values) {
    char want[16];
    snprintf(want, sizeof want, "%d", v);
    EXPECT_EQ(formatted(v), want);
    EXPECT_EQ(formatted_plain(v), want);
  }
}

TEST(Formatter, MatchesPrintfOnRandomValues) {
  uint32_t state = 1;
  for (int i = 0; i < 200000; ++i) {
    state = state * 1664525u + 1013904223u;
    // Unshifted values have nine or ten digits about 95 times in 100, so every other round shifts
    // right to get shorter ones.
    int32_t v = static_cast<int32_t>(i % 2 ? state : state >> (state % 32));
    char want[16];
    snprintf(want, sizeof want, "%d", v);
    ASSERT_EQ(formatted(v), want);
    ASSERT_EQ(formatted_plain(v), want);
  }
}

// Each copy of the bulk writer this processor runs, on runs of every
// length and numbers of every length: the text of "%d " for each.
TEST(Formatter, EveryBulkWriterMatchesPrintf) {
  std::vector<int32_t> values = {0, INT32_MIN, INT32_MAX, INT32_MIN + 1, -1, 1, 0, 9, -10};
  test_rng next{4242};
  for (int64_t p = 1; p <= 1000000000; p *= 10)
    for (int64_t d : {-1, 0, 1}) {
      values.push_back(static_cast<int32_t>(p + d));
      values.push_back(static_cast<int32_t>(-(p + d)));
    }
  while (values.size() < 3000) {
    const uint32_t r = next();
    values.push_back(static_cast<int32_t>(r % 3 ? r >> (next() % 32) : r) * (next() % 2 ? -1 : 1));
  }
  // Long stretches of at most eight digits (which a writer may take a
  // shorter way), now and then a nine-digit one at the edge.
  while (values.size() < 6000) {
    const uint32_t r = next();
    // 100000000 is below 2^27, so shifts of up to 26 bits bring in every shorter length; one draw
    // in fifty gives 99999999 or 100000000 instead.
    const int32_t x = r % 50 ? static_cast<int32_t>((r >> 3) % 100000000 >> (next() % 27))
                             : 99999999 + static_cast<int32_t>(next() % 2);
    values.push_back(next() % 2 ? -x : x);
  }
  // And of at most four digits, now and then one of five at the edge.
  while (values.size() < 9000) {
    const uint32_t r = next();
    const int32_t x = r % 40 ? static_cast<int32_t>((r >> 3) % 10000 >> (next() % 14))
                             : 9999 + static_cast<int32_t>(next() % 2);
    values.push_back(next() % 2 ? -x : x);
  }
  variant_each_here(out_bulk_variant_list(), [&](const out_bulk_variant_t& bulk) {
    for (size_t start = 0; start < values.size();) {
      // Runs hold 0 to 39 numbers; an empty one must write nothing and leaves start where it was
      // for the next draw.
      const size_t n = std::min<size_t>(next() % 40, values.size() - start);
      std::string want;
      for (size_t k = 0; k < n; ++k) want += std::to_string(values[start + k]) + " ";
      // The buffer gets exactly the room out_bulk_room asks for, which ties that function to what
      // the writers need.
      std::vector<char> buf(out_bulk_room(n));
      const char* end = bulk.format(buf.data(), values.data() + start, n);
      const char* begin = buf.data();
      ASSERT_EQ(std::string(begin, end), want) << bulk.name;
      start += n;
    }
  });
}

TEST(Output, KeepsOrderThroughManyFlushes) {
  string_output sink(16);
  std::string want;
  for (int i = -300; i < 300; ++i) {
    out_int(sink.out, i * 12345);
    out_char(sink.out, ' ');
    want += std::to_string(i * 12345) + " ";
  }
  out_str(sink.out, "a longer piece than the buffer");
  want += "a longer piece than the buffer";
  // The text is compared only after out_finish, since the last bytes may still sit in the buffer.
  EXPECT_TRUE(out_finish(sink.out));
  EXPECT_EQ(sink.text, want);
}

TEST(Output, RemembersAFailedWrite) {
  // The sink takes 20 bytes in all: the first 16 pass, the next 16 would make 32 and are refused
  // whole, and out_finish reports it.
  string_output sink(16, 20);
  out_str(sink.out, "0123456789abcdef0123456789abcdef0123456789");
  EXPECT_FALSE(out_finish(sink.out));
  EXPECT_EQ(sink.text, "0123456789abcdef");
}

}  // namespace
