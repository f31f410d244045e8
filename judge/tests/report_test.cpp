// The reports' escaping of bytes, and the JSON report's fields.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "reports/json_report.h"
#include "reports/junit_report.h"
#include "reports/reports_testing.h"
#include "reports/shell_quote.h"
#include "reports/text_report.h"

using testing_seam::xml_text;

// JSON holds text: UTF-8 as it is, only what JSON needs escaped, a byte
// of no character as U+FFFD, so that a reader gets "Chybn\u00fd" back.
TEST(Report, JsonStringsAreUtf8Text) {
  // A byte that belongs to no valid character gets a U+FFFD (ef bf bd) of its own, so the
  // surrogate ed a0 80 gives three and f4 90 80 80 gives four. The length 4 passed to std::string
  // keeps the leading NUL, where a plain literal would end.
  const std::pair<std::string, std::string> cases[] = {
      {"a\"b\\c\n\t\r", "\"a\\\"b\\\\c\\n\\t\\r\""},
      {std::string("\0\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
      {"Chybn\xc3\xbd \xe2\x90\x80 \xf0\x9f\x98\x80",
       "\"Chybn\xc3\xbd \xe2\x90\x80 \xf0\x9f\x98\x80\""},
      // Latin-1, a cut character, an overlong form, a surrogate, beyond U+10FFFF.
      {"Chybn\xfd", "\"Chybn\xef\xbf\xbd\""},
      {"\xc3", "\"\xef\xbf\xbd\""},
      {"\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
      {"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
      {"\xf4\x90\x80\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
  };
  for (const auto& [text, json] : cases) EXPECT_EQ(json_string(text), json) << text;
  // Without python3 the test ends here as passed, on the strength of the table above.
  if (system("command -v python3 >/dev/null") != 0) return;
  // Read back by a JSON reader: the UTF-8 text, the invalid byte replaced.
  FILE* p = popen(
      "python3 -c 'import json,sys; sys.exit(json.loads(sys.stdin.buffer.read().decode()) != "
      "\"Chybn\\u00fd\\x01\\ufffd\")'",
      "w");
  ASSERT_TRUE(p);
  fputs(json_string("Chybn\xc3\xbd\x01\xfd").c_str(), p);
  // pclose closes the pipe, which is the end of input that read() waits for. Python's
  // sys.exit(False) is status 0, so 0 here means the decoded text was equal.
  EXPECT_EQ(pclose(p), 0);
}

TEST(Report, XmlTextKeepsUtf8AndEscapesTheRest) {
  EXPECT_EQ(xml_text("<a & 'b'>\"\n"), "&lt;a &amp; &apos;b&apos;&gt;&quot;\n");
  EXPECT_EQ(xml_text("\xc3\xa9"), "\xc3\xa9");
  // XML 1.0 cannot hold NUL or ESC even as a character reference, so they become visible text. The
  // last c3 is a lead byte with nothing after it and counts as invalid, unlike the c3 a9 above.
  EXPECT_EQ(xml_text(std::string("\x00\x1b\xff\xc3", 4)), "\\x00\\x1b\\xff\\xc3");
}

TEST(Report, ShellWordsReadBackAsThemselves) {
  // The empty word needs its quotes or the shell would drop the argument. A single quote cannot
  // stand inside single quotes, so it's written as close, escaped quote, reopen.
  const std::pair<const char*, const char*> words[] = {
      {"./a.out", "./a.out"},
      {"--seed=12,x@y%z+w:v", "--seed=12,x@y%z+w:v"},
      {"", "''"},
      {"two words", "'two words'"},
      {"it's", "'it'\\''s'"},
      {"$HOME", "'$HOME'"},
      {"a*b", "'a*b'"},
      {"\xc3\xa9", "'\xc3\xa9'"},
  };
  for (const auto& [word, quoted] : words) EXPECT_EQ(shell_quote(word), quoted) << word;
}

// A printf format, pasted into a shell, writes back exactly the bytes:
// quotes, backslashes, percents, a leading '-', control and high bytes.
TEST(Report, PrintfWritesTheInstanceBack) {
  // The length 13 takes in the 12 bytes spelled out and the literal's own closing NUL, so that
  // text both starts and ends with a NUL.
  const std::string texts[] = {"A=[1]\n\nA\n", "it's 100% \\n\n", "-A=[1]",
                               std::string("\0\x01\r\t\x7f\xc3\xbd\xff end", 13), ""};
  char script[] = "/tmp/judge-printf-XXXXXX";
  const int fd = mkstemp(script);
  ASSERT_GE(fd, 0);
  // Only the unique name is needed; the stream below opens the file again and truncates it for
  // each text.
  close(fd);
  for (const char* shell : {"sh", "bash", "dash"}) {
    if (system((std::string("command -v ") + shell + " >/dev/null 2>&1").c_str()) != 0) continue;
    for (const auto& t : texts) {
      const std::string quoted = printf_quote(t);
      EXPECT_EQ(quoted.find('\n'), std::string::npos) << quoted;
      // The temporary stream is destroyed at the end of this statement, which flushes the script
      // before the shell reads it.
      std::ofstream(script) << "printf " << quoted << "\n";
      FILE* p = popen((std::string(shell) + " " + script).c_str(), "r");
      ASSERT_TRUE(p);
      std::string got;
      // c is an int so that the byte ff stays distinct from EOF. Reading the pipe directly keeps
      // NULs and trailing newlines, which a shell's $(...) would lose.
      for (int c; (c = fgetc(p)) != EOF;) got += static_cast<char>(c);
      EXPECT_EQ(pclose(p), 0) << shell << " " << quoted;
      EXPECT_EQ(got, t) << shell << " " << quoted;
    }
  }
  unlink(script);
}

// A newline stays a real line break, while a backslash is doubled, so a tab and a typed \t come
// out differently.
TEST(Report, VisibleBytes) { EXPECT_EQ(visible("A=[1]\t\r\\\n\x01"), "A=[1]\\t\\r\\\\\n\\x01"); }

TEST(Report, JsonFields) {
  results_t r;
  r.program = "./a.out";
  r.seed = 12;
  r.instances = 3;
  // Slot 0 is the ok verdict: it feeds both "agreed" and "ok" below, and with the one crash makes
  // up the 3 instances.
  r.counts[0] = 2;
  r.counts[static_cast<size_t>(verdict_t::crash)] = 1;
  failure_t f;
  f.id = {origin_t::corpus, "sum-wraps", 0};
  f.input = "A=[1]\n\nA\n";
  f.judged.verdict = verdict_t::crash;
  f.judged.expected = {"[1]\n", "", 0, 0};
  // Signal 11 is reported by name with a null status; the expected outcome, with signal 0, shows
  // its status and a null signal.
  f.judged.run.outcome = {"", "", 0, 11};
  f.reported = true;
  r.failures.push_back(f);
  const std::string j = json_report(r);
  for (const char* field :
       {"\"instances\": 3", "\"agreed\": 2", "\"verdicts\": {\"ok\": 2, \"crash\": 1,",
        "\"verdict\": \"crash\"", "\"case\": \"sum-wraps\"", "\"seed\": 12", "\"index\": null",
        "\"input\": \"A=[1]\\n\\nA\\n\"", "\"shrunk_input\": null", "\"diagnosis\": null",
        "\"expected\": {\"stdout\": \"[1]\\n\", \"stderr\": \"\", \"status\": 0, \"signal\": null}",
        "\"actual\": {\"stdout\": \"\", \"stderr\": \"\", \"status\": null, \"signal\": "
        "\"SIGSEGV\"}"})
    EXPECT_NE(j.find(field), std::string::npos) << field << "\n" << j;
}

// What a student sees of a failure: the whole outputs, their first
// differing line, or the verdict alone.
TEST(Report, Reveal) {
  results_t r;
  r.program = "./a.out";
  r.replay_prefix = "/opt/judge";
  failure_t f;
  f.id = {origin_t::corpus, "long-mixed-chain", 0};
  f.input = "A=[1]\n\nA\n";
  f.judged.verdict = verdict_t::wrong_output;
  // Both outputs share the second line, so "secret tail" in a report shows that more than the
  // first difference was revealed.
  f.judged.expected = {"[1 2 3]\nsecret tail\n", "", 0, 0};
  f.judged.run.outcome = {"[1 2 4]\nsecret tail\n", "", 0, 0};
  const std::string full = failure_text(r, f, reveal_t::full);
  EXPECT_NE(full.find("secret tail"), std::string::npos) << full;
  EXPECT_NE(full.find("replay:     /opt/judge --only long-mixed-chain -- ./a.out"),
            std::string::npos)
      << full;
  const std::string first = failure_text(r, f, reveal_t::first_difference);
  EXPECT_NE(first.find("first difference on line 1"), std::string::npos) << first;
  EXPECT_NE(first.find("expected \"[1 2 3]\\n\""), std::string::npos) << first;
  EXPECT_NE(first.find("    | A=[1]"), std::string::npos) << first;
  EXPECT_EQ(first.find("secret tail"), std::string::npos) << first;
  // Full equality here, not a search: the verdict level gives neither the input nor a replay line.
  EXPECT_EQ(failure_text(r, f, reveal_t::verdict),
            "wrong-output: first on case long-mixed-chain\n");
  // A student's copy: no judge, no seed; the instance itself replays it.
  r.seed = 987654321;
  // An aimed instance is named by group and index, basic-3, and its replay line carries the seed,
  // which the corpus case above did without.
  f.id = {origin_t::aimed, "basic", 3};
  const std::string teacher = failure_text(r, f, reveal_t::first_difference);
  EXPECT_NE(teacher.find("replay:     /opt/judge --seed 987654321 --only basic-3 -- ./a.out"),
            std::string::npos)
      << teacher;
  r.seed_shown = seed_shown_t::file;
  r.seed_file = "/course/seed";
  EXPECT_NE(failure_text(r, f, reveal_t::full).find("--seed-file /course/seed --only basic-3"),
            std::string::npos);
  const std::string student = failure_text(for_student(r), f, reveal_t::first_difference);
  EXPECT_NE(student.find("replay:     printf 'A=[1]\\n\\nA\\n' | ./a.out\n"), std::string::npos)
      << student;
  // r still names the seed file at this point, so the bare word "seed" also catches the
  // --seed-file option and its path.
  for (const char* hidden : {"987654321", "/opt/judge", "seed"})
    EXPECT_EQ(student.find(hidden), std::string::npos) << hidden;
}
