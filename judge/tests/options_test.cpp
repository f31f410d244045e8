// The command line: values, defaults, PROGRAM and its arguments, errors.
#include <gtest/gtest.h>

#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "command_line.h"
#include "judge.h"
#include "option_table.h"

namespace {

// Calls the parser the way main would: the program name goes in front as argv[0], and a null
// pointer ends the array but is not counted. With {"--help"} the count is 2 and the array has 3
// entries. The words are taken by value because the parser gets writable pointers into them.
bool parse(std::vector<std::string> words, options_t& o, std::string& error) {
  words.insert(words.begin(), "tamrilo8-hw12k-judge");
  std::vector<char*> argv;
  // The pointers may be taken only after the insert above, which moves the strings. For an empty
  // word, w[0] is its terminating null, so the parser receives a valid empty argument.
  for (auto& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  return parse_options(static_cast<int>(words.size()), argv.data(), o, error);
}

}  // namespace

TEST(Options, ValuesAndProgram) {
  options_t o;
  std::string e;
  ASSERT_TRUE(parse({"--count",
                     "5",
                     "--seed=9",
                     "--jobs",
                     "3",
                     "--time-limit",
                     "0.25",
                     "--memory-limit",
                     "64",
                     "--output-limit=1",
                     "--sandbox",
                     "none",
                     "--stop-on-first",
                     "--no-shrink",
                     "--only",
                     "12",
                     "--save",
                     "d",
                     "--json",
                     "j",
                     "--junit",
                     "x",
                     "--cases",
                     "c",
                     "./a.out",
                     "--count",
                     "7"},
                    o, e))
      << e;
  EXPECT_EQ(o.count, 5u);
  EXPECT_EQ(o.seed, 9u);
  EXPECT_TRUE(o.seed_given);
  EXPECT_EQ(o.jobs, 3);
  EXPECT_DOUBLE_EQ(o.time_limit, 0.25);
  EXPECT_EQ(o.memory_mb, 64u);
  EXPECT_EQ(o.output_mb, 1u);
  EXPECT_EQ(o.sandbox, sandbox_kind_t::none);
  EXPECT_TRUE(o.stop_on_first && o.no_shrink && o.only_given);
  EXPECT_EQ(o.only, "12");
  EXPECT_EQ(o.reports.save_dir + o.reports.json_file + o.reports.junit_file + o.cases_dir, "djxc");
  EXPECT_EQ(o.program, "./a.out");
  EXPECT_EQ(o.args, (std::vector<std::string>{"--count", "7"}));
}

TEST(Options, Defaults) {
  options_t o;
  std::string e;
  ASSERT_TRUE(parse({"--", "-prog", "x"}, o, e));
  EXPECT_EQ(o.program, "-prog");
  EXPECT_EQ(o.count, 1000u);
  EXPECT_FALSE(o.seed_given);
  EXPECT_EQ(o.jobs, 0);
  EXPECT_DOUBLE_EQ(o.time_limit, 2);
  EXPECT_EQ(o.memory_mb, 2048u);
  EXPECT_EQ(o.output_mb, 16u);
  EXPECT_EQ(o.sandbox, sandbox_kind_t::automatic);
}

TEST(Options, UsageErrors) {
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"--count"},
      {"--count", "x", "p"},
      {"--count", "-1", "p"},
      {"--jobs", "0", "p"},
      {"--time-limit", "0", "p"},
      {"--time-limit", "abc", "p"},
      {"--memory-limit", "", "p"},
      {"--sandbox", "docker", "p"},
      {"--frobnicate", "p"},
      {"--seed", "99999999999999999999999", "p"},
      {"--seed", "1", "--seed-file", "f", "p"},
      {"--seed-file", "", "p"},
  };
  for (const auto& words : bad) {
    options_t o;
    std::string e;
    EXPECT_FALSE(parse(words, o, e)) << (words.empty() ? "(none)" : words[0]);
    EXPECT_FALSE(e.empty());
    EXPECT_EQ(e.find('\n'), std::string::npos) << e;
  }
  options_t o;
  std::string e;
  EXPECT_TRUE(parse({"--help"}, o, e) && o.help);
  EXPECT_TRUE(parse({"--version"}, o, e) && o.version);
}

TEST(Options, ClassAndReports) {
  options_t o;
  std::string e;
  ASSERT_TRUE(parse({"--class", "subs", "--out", "graded", "--shard", "2/3", "--budget", "30",
                     "--build", "make all", "--run", "{dir}/prog", "--reveal", "verdict",
                     "--groups", "g.txt", "--no-corpus"},
                    o, e))
      << e;
  EXPECT_EQ(o.class_dir + " " + o.out_dir, "subs graded");
  EXPECT_EQ(o.shard, 2);
  EXPECT_EQ(o.shards, 3);
  EXPECT_DOUBLE_EQ(o.budget, 30);
  EXPECT_EQ(o.build_command, "make all");
  EXPECT_EQ(o.run_command, "{dir}/prog");
  EXPECT_EQ(o.reveal, reveal_t::verdict);
  EXPECT_EQ(o.groups_file, "g.txt");
  EXPECT_TRUE(o.no_corpus);
  EXPECT_EQ(o.invoked_as, "tamrilo8-hw12k-judge");
  options_t m;
  ASSERT_TRUE(parse({"--merge", "a", "b", "--out", "c"}, m, e)) << e;
  EXPECT_EQ(m.merge_dirs, (std::vector<std::string>{"a", "b"}));
  options_t s;
  ASSERT_TRUE(parse({"--gradescope", "gs.json", "--prairielearn", "pl.json", "./a.out"}, s, e))
      << e;
  EXPECT_EQ(s.reports.gradescope_file + " " + s.reports.prairielearn_file, "gs.json pl.json");
  EXPECT_EQ(s.reveal, reveal_t::first_difference);
  EXPECT_DOUBLE_EQ(s.budget, 0);
}

TEST(Options, ClassUsageErrors) {
  const std::vector<std::vector<std::string>> bad = {
      {"--class", "subs"},                             // no --out
      {"--out", "d", "p"},                             // --out alone
      {"--class", "subs", "--out", "d", "p"},          // a class takes no PROGRAM
      {"--class", "s", "--merge", "a", "--out", "d"},  // both
      {"--merge", "--out", "d"},                       // no share
      {"--shard", "1/2", "p"},                         // a share of no class
      {"--build", "make", "p"},
      {"--class", "s", "--out", "d", "--shard", "3/2"},
      {"--class", "s", "--out", "d", "--shard", "0/2"},
      {"--class", "s", "--out", "d", "--shard", "1"},
      {"--class", "s", "--out", "d", "--junit", "j.xml"},  // each student has one in d
      {"--reveal", "all", "p"},
      {"--budget", "0", "p"},
      {"--class", "s", "--out", "d", "--group", "basic"},  // one program's status
  };
  for (const auto& words : bad) {
    options_t o;
    std::string e;
    // The message prints two words, so every row in the table needs at least two.
    EXPECT_FALSE(parse(words, o, e)) << words[0] << " " << words[1];
    EXPECT_FALSE(e.empty());
  }
}

// The options written again: the replay command's (what changes a run) and
// a class's settings (what changes a grade), each in its own order, the
// defaults left out but for the settings' three always written.
TEST(Options, WrittenAgain) {
  // The replay text starts with a blank when it isn't empty, ready to follow a command, while the
  // settings text has none. In the last row the replay text is empty because what was given
  // changes only the grading or is a default: --memory-limit 2048 equals the default, so it is
  // left out of both texts.
  const struct {
    std::vector<std::string> words;
    const char* replay;
    const char* settings;
  } rows[] = {
      {{"p"}, "", "--per-group 10 --budget 0 --cap 600"},
      {{"--per-group", "3", "--no-corpus", "--cases", "my cases", "--sandbox", "none", "--bind",
        "/a", "--time-limit", "0.5", "--disk-limit", "9", "p"},
       " --time-limit 0.5 --disk-limit 9 --bind /a --sandbox none --cases 'my cases' --no-corpus"
       " --per-group 3",
       "--per-group 3 --time-limit 0.5 --disk-limit 9 --bind /a --sandbox none --cases 'my cases'"
       " --no-corpus --budget 0 --cap 600"},
      {{"--only", "a b", "--reveal", "verdict", "--build", "make all", "--no-shrink", "--budget",
        "1.5", "--memory-limit", "2048", "--class", "s", "--out", "d"},
       "",
       "--per-group 10 --budget 1.5 --cap 600 --only a b --reveal verdict --build 'make all'"
       " --no-shrink"},
  };
  for (const auto& row : rows) {
    options_t o;
    std::string e;
    // A row that doesn't parse ends the whole test, since the texts of half-read options would
    // tell nothing.
    ASSERT_TRUE(parse(row.words, o, e)) << e;
    EXPECT_EQ(replay_options(o), row.replay);
    EXPECT_EQ(settings_options(o), row.settings);
  }
}

// Each line of the help text that names a default names the field's own.
TEST(Options, HelpShowsTheDefaults) {
  const options_t d;
  const std::string help = help_text();
  for (const std::string& line :
       {"--count N          random instances (default " + std::to_string(d.count) + ")",
        "--per-group N      graded instances per group (default " + std::to_string(d.per_group) +
            ")",
        "--memory-limit MB  memory per run (default " + std::to_string(d.memory_mb) + ")",
        "--sandbox KIND     auto, strict, bwrap, user or none (default " +
            std::string(sandbox_name(d.sandbox)),
        "full, " + reveal_word(d.reveal) + " (default)"})
    EXPECT_NE(help.find(line), std::string::npos) << line;
}

// A seed file: a number alone or a class's class.txt; where there is none,
// one made with a new secret seed for its owner alone, which later runs
// read; a link or a file without a seed refused.
TEST(Options, SeedFiles) {
  char d[] = "/tmp/judge-seed-file-XXXXXX";
  ASSERT_TRUE(mkdtemp(d));
  const std::string dir = d;
  uint64_t seed = 0;
  std::string e;
  std::ofstream(dir + "/plain") << "  18446744073709551615\n";
  EXPECT_TRUE(seed_from_file(dir + "/plain", seed, e)) << e;
  EXPECT_EQ(seed, 18446744073709551615ull);
  std::ofstream(dir + "/class.txt") << "settings --per-group 3\nseed 42\nkey 0123\n";
  EXPECT_TRUE(seed_from_file(dir + "/class.txt", seed, e)) << e;
  EXPECT_EQ(seed, 42u);
  uint64_t made = 0, again = 1;
  EXPECT_TRUE(seed_from_file(dir + "/new", made, e)) << e;
  EXPECT_TRUE(seed_from_file(dir + "/new", again, e)) << e;
  EXPECT_EQ(made, again);
  struct stat st;
  ASSERT_EQ(stat((dir + "/new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(symlink((dir + "/plain").c_str(), (dir + "/link").c_str()), 0);
  std::ofstream(dir + "/words") << "seed forty-two\n";
  for (const char* bad : {"/link", "/words"}) {
    e.clear();
    EXPECT_FALSE(seed_from_file(dir + bad, seed, e)) << bad;
    EXPECT_NE(e.find(dir + bad), std::string::npos) << e;
  }
  EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
}
