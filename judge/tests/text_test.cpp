// The text operations the reports share: a long text cut to its first and
// last lines, a text on one line, the escapes of the records' lines.
#include <gtest/gtest.h>

#include "util/text.h"

TEST(Text, ExcerptKeepsTheFirstAndLastLines) {
  EXPECT_EQ(excerpt("a\nb\nc\n", 3, 100), "a\nb\nc\n");  // within both bounds
  std::string lines;
  for (int i = 0; i < 100; ++i) lines += "line " + std::to_string(i) + "\n";
  const std::string e = excerpt(lines, 9, 4096);
  EXPECT_EQ(e.substr(0, 42), "line 0\nline 1\nline 2\nline 3\nline 4\nline 5\n");
  EXPECT_NE(e.find("\n[... "), std::string::npos) << e;
  EXPECT_EQ(e.substr(e.size() - 24), "line 97\nline 98\nline 99\n") << e;
  // The marker says how much was cut: the lengths add up.
  const size_t mark = e.find("[... "), mark_end = e.find('\n', mark) + 1;
  const size_t cut = std::stoul(e.substr(mark + 5));
  EXPECT_EQ(e.size() - (mark_end - mark) + cut, lines.size()) << e;
}

TEST(Text, ExcerptOfOneHugeLineStaysSmall) {
  // 15 MB without a newline, then the end that tells what happened.
  const std::string flood = std::string(15 << 20, '7') + "\nTraceback: ValueError\n";
  const std::string e = excerpt(flood, 40, 4096);
  EXPECT_LE(e.size(), 4096u + 64);
  EXPECT_EQ(e.substr(0, 10), "7777777777");
  EXPECT_EQ(e.substr(e.size() - 22), "Traceback: ValueError\n");
  // A character of two bytes is never cut in two.
  std::string wide;
  for (int i = 0; i < 3000; ++i) wide += "\xc3\xbd";
  const std::string w = excerpt(wide, 40, 1001);
  EXPECT_EQ(w.find("\xc3\n"), std::string::npos);
  EXPECT_NE(w.substr(w.find("\n[... ") - 2, 2), "\xbd\xc3");
  EXPECT_EQ(w.substr(0, 2), "\xc3\xbd");
}

TEST(Text, OneLine) {
  EXPECT_EQ(one_line("two\nlines\x1b[31m \\ Chybn\xc3\xbd \xfd", 100),
            "two\\nlines\\x1b[31m \\\\ Chybn\xc3\xbd \\xfd");
  EXPECT_EQ(one_line(std::string(500, 'x'), 20), std::string(20, 'x') + "...");
}

TEST(Text, RecordLinesReadBack) {
  const std::string values[] = {"", "plain", "a\\b\nc\r\x01\x7f\xff", "\\x4", "end\\"};
  for (const std::string& v : values) {
    const std::string line = escaped_line(v);
    EXPECT_EQ(line.find('\n'), std::string::npos) << v;
    std::string back;
    ASSERT_TRUE(unescaped_line(line, back)) << line;
    EXPECT_EQ(back, v);
  }
  std::string v;
  for (const char* bad : {"\\", "a\\q", "\\x4", "\\xzz"})
    EXPECT_FALSE(unescaped_line(bad, v)) << bad;
}
