// A student's record reads back as it was written, whatever bytes its
// texts hold; the gradebook's fields are quoted where CSV needs it; shares
// of a class split it whole and stably; the class's own record reads back
// too.
#include <gtest/gtest.h>

#include "class/entries.h"
#include "reports/class_info.h"
#include "reports/gradebook.h"
#include "reports/record_file.h"

TEST(Gradebook, RecordReadsBack) {
  student_record_t r;
  r.student = "o'neil";
  r.status = status_graded;
  r.key = "0123456789abcdef";
  r.score = 62.5;
  r.max_score = 100;
  r.instances = 1122;
  r.agreed = 1000;
  r.skipped = 3;
  r.counts[static_cast<size_t>(verdict_t::crash)] = 7;
  r.counts[static_cast<size_t>(verdict_t::wrong_error)] = 115;
  r.first_failed_group = "empty";
  r.diagnosis = "a \\ b";
  r.message = "line one\nline two\r\n\x01\xff";
  r.seconds = 3.25;
  r.failed_groups = {"empty", "time"};
  r.faults = {"crash-on-empty-matrix"};
  r.nondeterministic = 2;
  record_failure_t f;
  f.verdict = "crash (SIGFPE)";
  f.label = "case empty-brackets";
  f.input = std::string("A=[]\n\nA\n\0", 10);
  f.expected_out = "[]\n";
  f.actual_end = "killed by SIGFPE";
  f.replay = "judge --only empty-brackets -- ./a.out";
  r.failures = {f, f};
  r.setting = "judging ./solution\n";
  r.summary = "190 instances judged\nscore 62.5 of 100 (failed: empty, time)\n";
  record_group_t g{"empty", "empty matrices", 0, 5, 10, 2, 0, 0, "empty: 10 instances, 2 failed\n"};
  r.groups = {g, g};
  r.groups[1].name = "basic";
  r.groups[1].passed = 1;
  student_record_t back;
  std::string error;
  ASSERT_TRUE(parse_record(record_text(r), back, error)) << error;
  EXPECT_EQ(record_text(back), record_text(r));
  EXPECT_EQ(back.message, r.message);
  EXPECT_EQ(back.failures.size(), 2u);
  EXPECT_EQ(back.failures[1].input, f.input);
  EXPECT_EQ(back.counts, r.counts);
  EXPECT_EQ(back.faults, r.faults);
  EXPECT_EQ(back.nondeterministic, 2u);
  ASSERT_EQ(back.groups.size(), 2u);
  EXPECT_EQ(back.groups[1].name, "basic");
  EXPECT_EQ(back.groups[0].shown, g.shown);
  // Not a record: an unknown field, no student, a field of the wrong
  // section, numbers that are not numbers.
  for (const char* bad :
       {"student x\nsurprise 1\n", "score 1\n", "student x\ngroup\nverdict x\n",
        "student x\nscore nan\n", "student x\nscore 1e999\n", "student x\ninstances -1\n",
        "student x\nagreed 1.5\n", "student x\nfailure\ngroup\nname a\n"})
    EXPECT_FALSE(parse_record(bad, back, error)) << bad;
}

TEST(Gradebook, Csv) {
  student_record_t a, b;
  a.student = "ann";
  a.score = 10;
  a.max_score = 100;
  a.diagnosis = "says \"no\", twice\nand more";
  a.failed_groups = {"precedence", "format"};
  b.student = "ben";
  b.status = status_build_error;
  // Names and texts that a spreadsheet would take for formulas.
  student_record_t c;
  c.student = "=HYPERLINK(\"http:\\\\evil.example\",\"grade\")";
  c.diagnosis = "-1+2";
  c.score = -0.5;
  const std::string csv = gradebook_csv({a, b, c});
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "student,status,score,max_score,instances,agreed,skipped,crash,time-limit,output-limit,"
            "memory-limit,wrong-status,wrong-output,wrong-error,first_failed_group,failed_groups,"
            "diagnosis,seconds,nondeterministic");
  EXPECT_NE(csv.find("\nann,graded,10,100,0,0,0,0,0,0,0,0,0,0,,precedence format,\"says "
                     "\"\"no\"\", twice\\nand more\",0.0,0\n"),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find("\nben,build-error,"), std::string::npos);
  EXPECT_NE(
      csv.find("\n\"'=HYPERLINK(\"\"http:\\\\\\\\evil.example\"\",\"\"grade\"\")\",graded,-0.5,"),
      std::string::npos)
      << csv;  // numbers stay numbers
  EXPECT_NE(csv.find(",'-1+2,"), std::string::npos) << csv;
  // A name or a diagnosis that a terminal or a reader would take for more:
  // control bytes shown, the cell bounded.
  student_record_t d;
  d.student = "esc\x1b[2J";
  d.diagnosis = std::string(100000, 'x');
  const std::string row = gradebook_csv({d});
  EXPECT_EQ(row.find('\x1b'), std::string::npos);
  EXPECT_NE(row.find("esc\\x1b[2J,"), std::string::npos) << row;
  EXPECT_LT(row.size(), 1000u);
}

TEST(Gradebook, SharesAndStudentNames) {
  EXPECT_EQ(student_name("alice.c", false), "alice");
  EXPECT_EQ(student_name("bob.tar.gz", false), "bob.tar");
  EXPECT_EQ(student_name("carol.d", true), "carol.d");
  EXPECT_EQ(student_name(".hidden", false), ".hidden");
  for (const char* name : {"alice", "bob", "carol", "dave", "erin", "x", "y", "z"}) {
    int shares = 0;
    for (int k = 1; k <= 3; ++k) shares += in_shard(name, k, 3);
    EXPECT_EQ(shares, 1) << name;
    EXPECT_TRUE(in_shard(name, 1, 1));
  }
  // Names alike but for a digit or two spread over the shares (FNV's low
  // bit alone put all six in one).
  int first = 0;
  for (const char* name : {"s01", "s09", "s10", "s16", "s27", "s30"}) first += in_shard(name, 1, 2);
  EXPECT_GT(first, 0);
  EXPECT_LT(first, 6);
}

TEST(Gradebook, ClassRecordReadsBack) {
  class_info_t c;
  c.seed = 18446744073709551615ull;
  c.settings = "--per-group 3 --cases 'my cases' --budget 60 --cap 600; points basic=10";
  c.shard = 2;
  c.shards = 3;
  c.groups = {{"basic", "products and sums of small matrices", 10},
              {"format", "the exact result line", 2.5}};
  c.instances = 190;
  c.settings += " --build 'make\nmake check'";
  c.students = {"alice", " lead", "new\nline", "x\\y"};
  const std::string text = class_text(c, "0123456789abcdef");
  class_info_t back;
  std::string key;
  ASSERT_TRUE(parse_class(text, back, key)) << text;
  EXPECT_EQ(key, "0123456789abcdef");
  EXPECT_EQ(back.seed, c.seed);
  EXPECT_EQ(back.settings, c.settings);
  EXPECT_EQ(back.shard * 10 + back.shards, 23);
  ASSERT_EQ(back.groups.size(), 2u);
  EXPECT_EQ(back.groups[1].name + " " + back.groups[1].title, "format the exact result line");
  EXPECT_DOUBLE_EQ(back.groups[1].points, 2.5);
  EXPECT_EQ(back.instances, 190u);
  EXPECT_EQ(back.students, c.students);
  EXPECT_EQ(class_text(back, key), text);
  // A folder where no class was graded.
  EXPECT_FALSE(parse_class("", back, key));
  EXPECT_FALSE(parse_class("settings --cap 1\n", back, key));
}
