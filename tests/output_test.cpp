#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "output.h"
#include "test_util.h"

namespace {

std::string formatted(int32_t v) {
  char buf[16];
  return std::string(buf, format_int(buf, v));
}

TEST(Formatter, MatchesPrintfAtTheLimitsAndEveryDigitCount) {
  std::vector<int32_t> values = {0, INT32_MIN, INT32_MAX, INT32_MIN + 1, -1, 1};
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
  }
}

TEST(Formatter, MatchesPrintfOnRandomValues) {
  uint32_t state = 1;
  for (int i = 0; i < 200000; ++i) {
    state = state * 1664525u + 1013904223u;
    int32_t v = static_cast<int32_t>(i % 2 ? state : state >> (state % 32));
    char want[16];
    snprintf(want, sizeof want, "%d", v);
    ASSERT_EQ(formatted(v), want);
  }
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
  EXPECT_TRUE(out_finish(sink.out));
  EXPECT_EQ(sink.text, want);
}

TEST(Output, RemembersAFailedWrite) {
  string_output sink(16, 20);
  out_str(sink.out, "0123456789abcdef0123456789abcdef0123456789");
  EXPECT_FALSE(out_finish(sink.out));
  EXPECT_EQ(sink.text, "0123456789abcdef");
}

}  // namespace
