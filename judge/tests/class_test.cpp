// A class graded as a teacher grades it: a folder of submissions built in
// the test from the test solutions (a correct C file, faulty ones, a folder
// with a Makefile, a C file that does not compile, a shell script with a
// syntax error, a file without the run bit, a Python script, a program
// that is slow above 12 numbers), then the gradebook, each student's
// files, resuming, shares merged, and the class page as a browser renders it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "class_files.h"

namespace {

using namespace class_tests;

bool have(const std::string& command) {
  return system(("command -v " + command + " >/dev/null 2>&1").c_str()) == 0;
}

struct run_t {
  int status = -1;
  std::string out, err;
};

// The judge with `args` (already shell-quoted where needed).
run_t judge(const std::string& args) {
  char dir[] = "/tmp/judge-class-run-XXXXXX";
  if (!mkdtemp(dir)) abort();
  const std::string d = dir;
  int s = system((judge_path + " " + args + " </dev/null >" + d + "/out 2>" + d + "/err").c_str());
  run_t r;
  r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  r.out = slurp(d + "/out");
  r.err = slurp(d + "/err");
  if (system(("rm -rf " + d).c_str()) != 0) ADD_FAILURE();
  return r;
}

// gradebook.csv as rows of named fields (no field here holds a comma
// inside quotes but the diagnosis, which is last but two).
std::map<std::string, std::map<std::string, std::string>> gradebook(const std::string& path) {
  std::istringstream in(slurp(path));
  std::string line;
  std::getline(in, line);
  std::vector<std::string> names;
  std::istringstream h(line);
  for (std::string f; std::getline(h, f, ',');) names.push_back(f);
  std::map<std::string, std::map<std::string, std::string>> rows;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::string f;
    bool quoted = false;
    for (char c : line) {
      if (c == '"')
        quoted = !quoted;
      else if (c == ',' && !quoted) {
        fields.push_back(f);
        f.clear();
      } else {
        f += c;
      }
    }
    fields.push_back(f);
    EXPECT_EQ(fields.size(), names.size()) << line;
    for (size_t i = 0; i < fields.size() && i < names.size(); ++i)
      rows[fields[0]][names[i]] = fields[i];
  }
  return rows;
}

// The gradebook without the one column that differs from run to run: the
// seconds, last but one.
std::string without_timing(const std::string& csv) {
  std::istringstream in(csv);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    const size_t last = line.rfind(','), seconds = line.rfind(',', last - 1);
    out += line.erase(seconds, last - seconds) + "\n";
  }
  return out;
}

// How many record.txt files stand below `dir`.
size_t records_in(const std::string& dir) {
  FILE* p = popen(("find '" + dir + "' -name record.txt 2>/dev/null").c_str(), "r");
  if (!p) return 0;
  size_t n = 0;
  for (int c; (c = fgetc(p)) != EOF;) n += c == '\n';
  pclose(p);
  return n;
}

// Waits until `happened` holds, or until the process `pid` has ended
// without it; the event decides, the pause between looks does not.
template <class event_t>
bool wait_for(event_t happened, pid_t pid) {
  for (;;) {
    if (happened()) return true;
    siginfo_t info{};
    if (waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
      return happened();
    usleep(10000);
  }
}

// Busy loops on every core while they live.
struct busy_t {
  std::vector<pid_t> pids;
  busy_t() {
    for (long n = sysconf(_SC_NPROCESSORS_ONLN); n > 0; --n) {
      const pid_t pid = fork();
      if (pid == 0)
        for (volatile unsigned long spin = 0;; ++spin) {
        }
      pids.push_back(pid);
    }
  }
  ~busy_t() {
    for (pid_t p : pids) kill(p, SIGKILL);
    for (pid_t p : pids) waitpid(p, nullptr, 0);
  }
};

class Class : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    char d[] = "/tmp/judge-class-XXXXXX";
    if (!mkdtemp(d)) abort();
    root_ = d;
    const std::string s = root_ + "/submissions";
    mkdir(s.c_str(), 0755);
    put(s + "/alice.c", slurp(solutions_dir + "/correct.c"));
    put(s + "/bob.c", slurp(solutions_dir + "/no-precedence.c"));
    mkdir((s + "/carol").c_str(), 0755);
    put(s + "/carol/correct.c", slurp(solutions_dir + "/correct.c"));
    put(s + "/carol/crash.c", slurp(solutions_dir + "/crash-on-size-mismatch.c"));
    put(s + "/carol/Makefile", "matrix: crash.c correct.c\n\tcc -std=c11 -O2 -o matrix crash.c\n");
    put(s + "/dave.c", "int main( { return 0; }\n");
    put(s + "/erin.sh", "#!/bin/sh\nif then fi\n", 0755);
    put(s + "/ivan.sh", "#!/bin/sh\necho 'Chybn\xc3\xbd vstup' >&2\nexit 3\n", 0755);
    put(s + "/frank", slurp(programs_dir + "/correct"), 0644);
    put(s + "/hank", slurp(programs_dir + "/slow-above-twelve-numbers"), 0755);
    put(s + "/judy", slurp(programs_dir + "/hang-at-end-of-input"), 0755);
    put(s + "/kim", slurp(programs_dir + "/missing-newline"), 0755);
    put(s + "/leo", slurp(programs_dir + "/wrong-status"), 0755);
    // Output and a name that would break the page and the spreadsheet.
    put(s + "/mallory.sh", "#!/bin/sh\necho '<!--<script>'\n", 0755);
    put(s + "/=HYPERLINK(\"http:\\\\evil.example\",\"grade\").sh", "#!/bin/sh\necho '[0]'\n", 0755);
    // No points without solving: a program that echoes its input, one that
    // rejects everything with the right message.
    put(s + "/quinn.sh", "#!/bin/sh\nexec cat\n", 0755);
    put(s + "/rita.sh", "#!/bin/sh\ncat >/dev/null\necho 'Error: Chybny vstup!' >&2\nexit 100\n",
        0755);
    // Two programs in one folder; a Makefile that makes nothing to run.
    mkdir((s + "/olga").c_str(), 0755);
    put(s + "/olga/a.c", slurp(solutions_dir + "/correct.c"));
    put(s + "/olga/b.c", slurp(solutions_dir + "/correct.c"));
    mkdir((s + "/pete").c_str(), 0755);
    put(s + "/pete/main.c", slurp(solutions_dir + "/correct.c"));
    put(s + "/pete/Makefile", "all:\n\ttrue\n");
    // A folder whose only content is one folder, and a plain POSIX C program.
    mkdir((s + "/nina").c_str(), 0755);
    mkdir((s + "/nina/hw12").c_str(), 0755);
    put(s + "/nina/hw12/main.c", "#include <time.h>\nstatic clockid_t unused = CLOCK_MONOTONIC;\n" +
                                     slurp(solutions_dir + "/correct.c"));
    if (have("python3")) {
      put(s + "/paul.py", slurp(solutions_dir + "/correct.py"));
      // A folder of two modules: the runs see the one beside the other.
      mkdir((s + "/gina").c_str(), 0755);
      put(s + "/gina/main.py", "import reject\nreject.everything()\n");
      put(s + "/gina/reject.py",
          "import sys\ndef everything():\n    sys.stdin.read()\n"
          "    sys.stderr.write('Error: Chybny vstup!\\n')\n    sys.exit(100)\n");
    }
    const run_t r = judge(options() + " --class " + s + " --out " + graded());
    status_ = r.status;
    output_ = r.out + r.err;
  }
  static void TearDownTestSuite() {
    if (system(("rm -rf " + root_).c_str()) != 0) ADD_FAILURE();
  }
  // The options of every run here: small, quick, the same seed.
  static std::string options() { return "--per-group 3 --seed 7 --budget 8 --jobs 2"; }
  static std::string graded() { return root_ + "/graded"; }
  static std::string root_, output_;
  static int status_;
};
std::string Class::root_, Class::output_;
int Class::status_ = -1;

TEST_F(Class, GradebookFilesResumeAndShares) {
  const std::string out = graded();
  ASSERT_EQ(status_, 0) << output_;
  EXPECT_NE(output_.find("seed given with --seed;"), std::string::npos) << output_;
  EXPECT_NE(slurp(out + "/class.txt").find("seed 7\n"), std::string::npos);

  auto rows = gradebook(out + "/gradebook.csv");
  const std::string max = rows["alice"]["max_score"];
  EXPECT_EQ(max, "100");
  const std::string all_groups =
      "basic products precedence associativity wrapping big-numbers letters names number-forms "
      "blanks expression-blanks multiline carriage-returns empty shapes large redefinition "
      "mismatch malformed rows bad-expression input-end time format error-report";
  struct expect {
    const char* student;
    const char* status;
    const char* failed_groups;
    const char* diagnosis;  // a part of it
  };
  const expect table[] = {
      {"alice", "graded", "", ""},
      {"bob", "graded", "precedence", "without operator precedence"},
      {"carol", "graded", "mismatch", "crash"},
      {"dave", "build-error", all_groups.c_str(), "error"},
      {"erin", "graded", all_groups.c_str(), "fails on every input"},
      {"frank", "not-runnable", all_groups.c_str(), "not executable"},
      {"hank", "graded", "large time", ""},
      {"ivan", "graded", all_groups.c_str(), "fails on every input: Chybn\xc3\xbd vstup"},
      {"judy", "graded", "input-end", ""},
      {"kim", "graded", "format", "final newline"},
      {"leo", "graded", "error-report", "status"},
      {"mallory", "graded", all_groups.c_str(), "fails on every input"},
      {"nina", "graded", "", ""},
      {"olga", "build-error", all_groups.c_str(), "two sources define main"},
      {"pete", "not-runnable", all_groups.c_str(), "the Makefile must make the program"},
      {"quinn", "graded", all_groups.c_str(), "wrong-output"},
      {"rita", "graded", all_groups.c_str(), "rejects"},
  };
  for (const auto& e : table) {
    ASSERT_TRUE(rows.count(e.student)) << e.student;
    auto& row = rows[e.student];
    EXPECT_EQ(row["status"], e.status) << e.student;
    EXPECT_EQ(row["max_score"], max) << e.student;
    EXPECT_EQ(row["failed_groups"], e.failed_groups) << e.student;
    EXPECT_NE(row["diagnosis"].find(e.diagnosis), std::string::npos)
        << e.student << ": " << row["diagnosis"];
    for (const char* file : {"feedback.txt", "results.json", "junit.xml", "record.txt"})
      EXPECT_FALSE(slurp(out + "/students/" + e.student + "/" + file).empty())
          << e.student << "/" << file;
    // What a student is shown names no path of the grader's.
    for (const char* file : {"feedback.txt", "results.json", "junit.xml"})
      EXPECT_EQ(slurp(out + "/students/" + e.student + "/" + file).find(out), std::string::npos)
          << e.student << "/" << file;
    // The failure shown first is one of the first failed group's own.
    const std::string first = row["first_failed_group"],
                      rec = slurp(out + "/students/" + e.student + "/record.txt");
    const size_t label = rec.find("\nlabel ");
    if (std::string(e.status) == "graded" && !first.empty() && first != "format" &&
        first != "error-report" &&
        row["diagnosis"].find("fails on every input") == std::string::npos) {
      EXPECT_EQ(rec.substr(label + 7, first.size() + 1), first + " ") << e.student;
    }
  }
  EXPECT_EQ(rows["bob"]["first_failed_group"], "precedence");
  EXPECT_NE(rows["carol"]["crash"], "0");  // built by its Makefile, and run
  // A program failing on every input is run on a few instances only.
  EXPECT_LT(std::stoul(rows["erin"]["instances"]), 25u);
  EXPECT_EQ(rows["erin"]["score"], "0");
  EXPECT_NE(slurp(out + "/students/erin/feedback.txt").find("Syntax error"), std::string::npos);
  // The slow one runs every instance: its time limits cost it the groups of large inputs.
  EXPECT_EQ(rows["hank"]["skipped"], "0");
  EXPECT_NE(rows["hank"]["time-limit"], "0");
  // The spreadsheet reads the name as text.
  EXPECT_NE(slurp(out + "/gradebook.csv").find("\n\"'=HYPERLINK("), std::string::npos);
  if (have("python3")) {
    EXPECT_EQ(rows["paul"]["score"], max);
    EXPECT_EQ(rows["gina"]["status"], "graded");
    EXPECT_NE(rows["gina"]["agreed"], "0");
    for (const std::string student : {"alice", "bob", "dave"}) {
      const std::string check =
          "python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
          "assert d[\"tests\"] and all(\"max_score\" in t for t in d[\"tests\"])' " +
          out + "/students/" + student + "/results.json";
      EXPECT_EQ(system(check.c_str()), 0) << student;
    }
  }
  // A student's feedback names the program as the student knows it, and
  // replays its failure by the instance itself.
  EXPECT_NE(slurp(out + "/students/bob/feedback.txt").find("replay:     printf '"),
            std::string::npos)
      << slurp(out + "/students/bob/feedback.txt");
  EXPECT_NE(slurp(out + "/students/bob/feedback.txt").find("' | ./solution\n"), std::string::npos);
  // replay.sh shows the failure again from anywhere; a correct student has none.
  EXPECT_EQ(system(("cd / && " + out + "/students/bob/replay.sh >/dev/null 2>&1").c_str()), 1 << 8);
  struct stat none;
  EXPECT_NE(stat((out + "/students/alice/replay.sh").c_str(), &none), 0);
  // The compiler's first lines are the feedback of a failed build.
  EXPECT_NE(slurp(out + "/students/dave/feedback.txt").find("dave.c:1:"), std::string::npos);
  // The submission itself was not built in.
  struct stat st;
  EXPECT_NE(stat((root_ + "/submissions/carol/matrix").c_str(), &st), 0);

  // Again: nothing to do. Then one file changed: that student only.
  const std::string book = slurp(out + "/gradebook.csv");
  run_t r = judge(options() + " --class " + root_ + "/submissions --out " + out);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("(" + std::to_string(rows.size()) + " graded before)"), std::string::npos)
      << r.out;
  EXPECT_EQ(slurp(out + "/gradebook.csv"), book);
  put(root_ + "/submissions/bob.c", slurp(solutions_dir + "/correct.c"));
  r = judge(options() + " --class " + root_ + "/submissions --out " + out);
  EXPECT_NE(r.out.find("bob: graded, " + max + " of " + max), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("(" + std::to_string(rows.size() - 1) + " graded before)"),
            std::string::npos)
      << r.out;
  put(root_ + "/submissions/bob.c", slurp(solutions_dir + "/no-precedence.c"));
  r = judge(options() + " --class " + root_ + "/submissions --out " + out);

  // Two shares merged give the gradebook of one run.
  for (const char* k : {"1", "2"}) {
    r = judge(options() + " --shard " + k + "/2 --class " + root_ + "/submissions --out " + root_ +
              "/share" + k);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }
  r = judge("--merge " + root_ + "/share1 " + root_ + "/share2 --out " + root_ + "/merged");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(without_timing(slurp(root_ + "/merged/gradebook.csv")),
            without_timing(slurp(out + "/gradebook.csv")));
  EXPECT_FALSE(slurp(root_ + "/merged/students/bob/feedback.txt").empty());
  // One share alone is not a class.
  r = judge("--merge " + root_ + "/share1 --out " + root_ + "/half");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("share 2 of 2 missing"), std::string::npos) << r.err;
  // Shares without a seed of their own would judge other instances.
  r = judge("--shard 1/2 --class " + root_ + "/submissions --out " + root_ + "/unseeded");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--seed"), std::string::npos) << r.err;
}

// A class cut short by a signal resumes where it stopped; other settings
// are named when everyone is graded again; what cannot be a class is
// refused.
TEST_F(Class, InterruptedResumedAndRefused) {
  const std::string s = root_ + "/small", out = root_ + "/small-graded";
  mkdir(s.c_str(), 0755);
  for (const char* name : {"a", "b", "c"})
    put(s + "/" + name + ".c", slurp(solutions_dir + "/correct.c"));
  // d never ends a run on its own: the class is still being graded when
  // the first record is written, whatever the machine's speed.
  put(s + "/d", slurp(programs_dir + "/sleep-forever"), 0755);
  // Cut short by SIGINT once a record stands, then graded to the end.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    for (int fd : {0, 1, 2}) dup2(null, fd);
    execl(judge_path.c_str(), judge_path.c_str(), "--per-group", "3", "--seed", "7", "--budget",
          "8", "--jobs", "2", "--class", s.c_str(), "--out", out.c_str(), (char*)nullptr);
    _exit(127);
  }
  EXPECT_TRUE(wait_for([&] { return records_in(out) > 0; }, pid)) << "no record was written";
  kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_LT(records_in(out), 4u) << "the class was not cut short";
  put(s + "/d.c", slurp(solutions_dir + "/correct.c"));
  unlink((s + "/d").c_str());
  run_t r = judge(options() + " --class " + s + " --out " + out);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  auto rows = gradebook(out + "/gradebook.csv");
  EXPECT_EQ(rows.size(), 4u);
  for (const auto& row : rows) EXPECT_EQ(row.second.at("score"), "100") << row.first;
  // Other points: every student again, and what changed is said; a group
  // at 0 points is left out of the set.
  put(root_ + "/points.txt", "precedence 10\nbig-numbers 0\n");
  r = judge(options() + " --groups " + root_ + "/points.txt --class " + s + " --out " + out);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("graded again (was: precedence=4 big-numbers=4; now: precedence=10 "
                       "big-numbers=0)"),
            std::string::npos)
      << r.out;
  rows = gradebook(out + "/gradebook.csv");
  EXPECT_EQ(rows["a"]["instances"], "69");  // 3 fewer of 72
  EXPECT_NE(r.out.find("(0 graded before)"), std::string::npos) << r.out;
  // Nothing to grade; two entries for one student.
  mkdir((root_ + "/nothing").c_str(), 0755);
  r = judge(options() + " --class " + root_ + "/nothing --out " + root_ + "/nothing-graded");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("no submissions"), std::string::npos) << r.err;
  put(s + "/a.py", "print('[1]')\n");
  r = judge(options() + " --class " + s + " --out " + out);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("two entries for a: a.c and a.py"), std::string::npos) << r.err;
}

// The same class graded quietly and with every core busy: the same gradebook.
TEST_F(Class, TheSameGradesUnderLoad) {
  const std::string s = root_ + "/loaded";
  mkdir(s.c_str(), 0755);
  put(s + "/alice.c", slurp(solutions_dir + "/correct.c"));
  put(s + "/bob.c", slurp(solutions_dir + "/no-precedence.c"));
  put(s + "/hank", slurp(programs_dir + "/slow-above-twelve-numbers"), 0755);
  put(s + "/judy", slurp(programs_dir + "/hang-at-end-of-input"), 0755);
  if (have("python3")) put(s + "/paul.py", slurp(solutions_dir + "/correct.py"));
  run_t quiet = judge(options() + " --class " + s + " --out " + root_ + "/quiet");
  ASSERT_EQ(quiet.status, 0) << quiet.out << quiet.err;
  run_t loaded;
  {
    busy_t busy;
    loaded = judge(options() + " --class " + s + " --out " + root_ + "/busy");
  }
  ASSERT_EQ(loaded.status, 0) << loaded.out << loaded.err;
  EXPECT_EQ(without_timing(slurp(root_ + "/busy/gradebook.csv")),
            without_timing(slurp(root_ + "/quiet/gradebook.csv")));
}

// The page as headless Chromium renders it: every student a row, sorted
// by the page's own script as the address asks, coloured by verdict; the
// groups by how many failed them; per student the replay command.
TEST_F(Class, PageInABrowser) {
  const std::string chromium = "/usr/bin/chromium";
  if (access(chromium.c_str(), X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
  const std::string out = graded();
  ASSERT_EQ(status_, 0) << output_;
  const std::string page = slurp(out + "/report.html");
  EXPECT_EQ(page.find("http://"), std::string::npos);
  EXPECT_EQ(page.find("https://"), std::string::npos);
  char profile[] = "/tmp/judge-chromium-XXXXXX";
  ASSERT_TRUE(mkdtemp(profile));
  const std::string dom = out + "/dom.html";
  const std::string flags =
      " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
      " --disable-background-networking --disable-component-update --disable-sync";
  const std::string command = chromium + flags + " --user-data-dir=" + profile +
                              " --dump-dom 'file://" + out + "/report.html?sort=-score' >" + dom +
                              " 2>/dev/null";
  ASSERT_EQ(system(command.c_str()), 0);
  if (system((std::string("rm -rf ") + profile).c_str()) != 0) ADD_FAILURE();
  const std::string d = slurp(dom);
  // The rows in the order of the scores, highest first.
  std::vector<std::string> order;
  for (size_t at = 0; (at = d.find("data-student=\"", at)) != std::string::npos;) {
    at += 14;
    order.push_back(d.substr(at, d.find('"', at) - at));
  }
  auto rows = gradebook(out + "/gradebook.csv");
  ASSERT_EQ(order.size(), rows.size()) << d.substr(0, 2000);
  // (The name made to look like a formula is written escaped: leave it out.)
  order.erase(std::remove_if(order.begin(), order.end(),
                             [&](const std::string& n) { return !rows.count(n); }),
              order.end());
  EXPECT_EQ(order.size() + 1, rows.size());
  EXPECT_NE(d.find("data-student=\"=HYPERLINK(&quot;http:"), std::string::npos);
  for (size_t i = 1; i < order.size(); ++i)
    EXPECT_GE(std::stod(rows[order[i - 1]]["score"]), std::stod(rows[order[i]]["score"]))
        << order[i];
  EXPECT_EQ(order[0], "alice");
  EXPECT_NE(d.find("<tr class=\"v-build-error\" data-student=\"dave\""), std::string::npos);
  EXPECT_NE(d.find("<tr class=\"v-crash\" data-student=\"carol\""), std::string::npos);
  EXPECT_NE(d.find("<th class=\"sortable sorted-down\" data-key=\"score\""), std::string::npos);
  EXPECT_NE(d.find("<tr data-group=\"precedence\">"), std::string::npos);
  EXPECT_NE(d.find("id=\"student-bob\""), std::string::npos);
  EXPECT_NE(d.find("<code class=\"replay\">" + judge_path + " "), std::string::npos);
  EXPECT_NE(d.find("without operator precedence"), std::string::npos);
  // Text as the programs wrote it, UTF-8 included; nothing of it markup.
  EXPECT_NE(d.find("fails on every input: Chybn\xc3\xbd vstup"), std::string::npos);
  EXPECT_NE(d.find("&lt;!--&lt;script&gt;"), std::string::npos);
  // What cannot be seen, shown: no final newline; the histogram, the
  // groups of each student.
  EXPECT_NE(d.find("<span class=\"badge\" title=\"no newline at the end\">no newline</span>"),
            std::string::npos);
  EXPECT_EQ(d.find("\xe2\x90\x80"), std::string::npos);  // no U+2400, which fonts may lack
  EXPECT_NE(d.find("<table id=\"histogram\">"), std::string::npos);
  EXPECT_NE(d.find("<tr data-groups-of=\"bob\"><td>bob</td><td class=\"pass\">"),
            std::string::npos);
  EXPECT_NE(d.find("<tr class=\"v-time-limit\" data-student=\"judy\""), std::string::npos);
  // In a window 1280 pixels wide, every student's part open: the page
  // needs no horizontal scroll, and nothing but what a box of its own
  // scrolls reaches past the window.
  char again[] = "/tmp/judge-chromium-XXXXXX";
  ASSERT_TRUE(mkdtemp(again));
  const std::string measure = out + "/measure.html";
  put(measure,
      page +
          "<script>document.querySelectorAll('details').forEach(function (d) { d.open = true; });"
          "var w = document.documentElement.clientWidth, over = [];"
          "document.querySelectorAll('body *').forEach(function (e) {"
          "  if (e.getBoundingClientRect().right > w + 1 && !e.parentElement.closest('.wide'))"
          "    over.push(e.tagName + '#' + e.id); });"
          "document.body.setAttribute('data-width', document.documentElement.scrollWidth + ' of ' +"
          "  w + ';' + over.slice(0, 5).join(' '));</script>\n");
  const std::string window = " --window-size=1280,1000 --user-data-dir=" + std::string(again);
  ASSERT_EQ(system((chromium + flags + window + " --dump-dom 'file://" + measure + "' >" + dom +
                    " 2>/dev/null")
                       .c_str()),
            0);
  const std::string m = slurp(dom);
  const size_t at = m.find("data-width=\"");
  ASSERT_NE(at, std::string::npos) << m.substr(0, 2000);
  const std::string width = m.substr(at + 12, m.find('"', at + 12) - at - 12);
  const int scrolled = std::stoi(width), shown = std::stoi(width.substr(width.find(" of ") + 4));
  EXPECT_GT(shown, 1200) << width;
  EXPECT_LE(scrolled, shown) << width;
  EXPECT_EQ(width.substr(width.find(';')), ";") << width;
  // The screenshot of the page is the window's width.
  const std::string png = out + "/page.png";
  ASSERT_EQ(system((chromium + flags + window + " --screenshot=" + png + " 'file://" + out +
                    "/report.html' >/dev/null 2>&1")
                       .c_str()),
            0);
  if (system((std::string("rm -rf ") + again).c_str()) != 0) ADD_FAILURE();
  const std::string image = slurp(png);
  ASSERT_GT(image.size(), 24u);
  auto be32 = [&](size_t k) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(image[k])) << 24) |
           (static_cast<unsigned char>(image[k + 1]) << 16) |
           (static_cast<unsigned char>(image[k + 2]) << 8) |
           static_cast<unsigned char>(image[k + 3]);
  };
  EXPECT_EQ(image.substr(1, 3), "PNG");
  EXPECT_EQ(be32(16), 1280u);  // the IHDR's width
}

}  // namespace

// A class where no namespace can be made (--sandbox user): builds and runs
// as a user of their own, the class's own files private, a Python module
// beside its script found; refused while that user could list the
// submissions, with the chmod that closes them.
TEST(ClassUserLevel, GradedAndPrivate) {
  if (geteuid() != 0) GTEST_SKIP() << "runs as a user of their own need a root judge";
  char top[] = "/tmp/judge-class-user-XXXXXX";
  ASSERT_TRUE(mkdtemp(top));
  const std::string d = top, s = d + "/sub", out = d + "/out", judge_copy = d + "/judge";
  ASSERT_EQ(system(("cp '" + judge_path + "' '" + judge_copy + "'").c_str()), 0);
  // Root's alone, also once the folder opens below: a copy that any user
  // could read would stop every other judge at the user level meanwhile.
  ASSERT_EQ(chmod(judge_copy.c_str(), 0700), 0);
  mkdir(s.c_str(), 0700);
  put(s + "/alice.c", slurp(solutions_dir + "/correct.c"));
  mkdir((s + "/bob").c_str(), 0755);
  put(s + "/bob/x.c", slurp(solutions_dir + "/correct.c"));
  put(s + "/bob/Makefile", "all:\n\tid -u > who\n\tcc -O2 -o solution x.c\n");
  // Names like options reach the compiler as files.
  put(s + "/-rf.c", slurp(solutions_dir + "/correct.c"));
  put(s + "/--out=x.c", slurp(solutions_dir + "/correct.c"));
  // What carol could not have made is left out and said: a hard link to a
  // file of root's alone elsewhere (as an archive's absolute link member
  // makes it), a file the runs' user could not read.
  mkdir((s + "/carol").c_str(), 0755);
  put(s + "/carol/main.c", slurp(solutions_dir + "/correct.c"));
  put(d + "/answers", "the teacher's\n", 0600);
  ASSERT_EQ(link((d + "/answers").c_str(), (s + "/carol/answers").c_str()), 0);
  put(s + "/carol/private.txt", "x\n", 0600);
  const bool python = have("python3");
  if (python) {
    mkdir((s + "/gina").c_str(), 0755);
    // The module solves the instance as it is imported.
    put(s + "/gina/main.py", "import solve\n");
    put(s + "/gina/solve.py", slurp(solutions_dir + "/correct.py"));
  }
  const std::string command = judge_copy + " --sandbox user --per-group 1 --seed 3 --budget 8 " +
                              "--class " + s + " --out " + out + " </dev/null";
  run_t r;
  r.status = system((command + " >" + d + "/o 2>" + d + "/e").c_str());
  r.status = WIFEXITED(r.status) ? WEXITSTATUS(r.status) : -1;
  r.err = slurp(d + "/e");
  EXPECT_EQ(r.status, 0) << slurp(d + "/o") << r.err;
  auto rows = gradebook(out + "/gradebook.csv");
  EXPECT_EQ(rows["alice"]["score"], "100");
  EXPECT_EQ(rows["bob"]["score"], "100");
  // (The gradebook guards a leading dash from spreadsheets with a quote.)
  EXPECT_EQ(rows["'-rf"]["score"], "100") << rows["'-rf"]["diagnosis"];
  EXPECT_EQ(rows["'--out=x"]["score"], "100") << rows["'--out=x"]["diagnosis"];
  EXPECT_EQ(rows["carol"]["score"], "100") << rows["carol"]["diagnosis"];
  // The teacher's record says so, and so does carol's feedback.
  const std::string carol =
      slurp(out + "/students/carol/record.txt") + slurp(out + "/students/carol/feedback.txt");
  EXPECT_NE(carol.find("left out of the submission: answers: a hard link to a file outside"),
            std::string::npos)
      << carol;
  EXPECT_NE(carol.find("left out of the submission: private.txt: a file the runs' user could not "
                       "read (mode 0600"),
            std::string::npos)
      << carol;
  struct stat copied;
  EXPECT_NE(slurp(out + "/students/carol/feedback.txt").find("left out of the submission: answers"),
            std::string::npos);
  EXPECT_NE(stat((out + "/students/carol/build/answers").c_str(), &copied), 0);
  if (python) {
    EXPECT_EQ(rows["gina"]["score"], "100") << rows["gina"]["diagnosis"];
  }
  const std::string who = slurp(out + "/students/bob/build/who");
  EXPECT_FALSE(who.empty());
  EXPECT_NE(who, "0\n");  // built as the runs' user, not root
  struct stat st;
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);  // the class's files are the judge's alone
  // Submissions open to every user: refused, with the chmod that closes them.
  chmod(d.c_str(), 0755);
  chmod(s.c_str(), 0755);
  r.status = system((command + " >" + d + "/o 2>" + d + "/e").c_str());
  r.status = WIFEXITED(r.status) ? WEXITSTATUS(r.status) : -1;
  r.err = slurp(d + "/e");
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("chmod o-rwx '" + s + "'"), std::string::npos) << r.err;
  EXPECT_EQ(system(("rm -rf '" + d + "'").c_str()), 0);
}

namespace {

// The processes below this one (its subreaper's orphans among them), each
// as "PID command line".
std::vector<std::string> my_descendants() {
  std::map<long, long> parent;
  std::map<long, std::string> command;
  DIR* d = opendir("/proc");
  while (struct dirent* e = d ? readdir(d) : nullptr) {
    char* end = nullptr;
    const long pid = strtol(e->d_name, &end, 10);
    if (end == e->d_name || *end) continue;
    const std::string stat = slurp("/proc/" + std::string(e->d_name) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || stat.size() < close + 4) continue;
    if (stat[close + 2] == 'Z') continue;  // ended, not yet reaped
    parent[pid] = strtol(stat.c_str() + close + 4, nullptr, 10);
    std::string c = slurp("/proc/" + std::string(e->d_name) + "/cmdline");
    std::replace(c.begin(), c.end(), '\0', ' ');
    command[pid] = c;
  }
  if (d) closedir(d);
  std::vector<std::string> found;
  for (const auto& [pid, ppid] : parent) {
    long up = ppid;
    for (int depth = 0; up > 1 && up != getpid() && depth < 64; ++depth)
      up = parent.count(up) ? parent[up] : 0;
    if (up == getpid()) found.push_back(std::to_string(pid) + " " + command[pid]);
  }
  return found;
}

}  // namespace

// A judge killed outright (SIGKILL) in the middle of a class, while it
// builds and runs (after the first student, the fourth, and while the
// last, which never ends a run on its own, is run): a little later
// nothing it started is left, at the
// sandbox level the machine gives and, as root, at the user level. This
// process is the subreaper of all that the judge leaves, so it sees it all.
TEST(ClassKilled, LeavesNoProcess) {
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  char top[] = "/tmp/judge-class-killed-XXXXXX";
  ASSERT_TRUE(mkdtemp(top));
  const std::string d = top, s = d + "/sub";
  mkdir(s.c_str(), 0700);
  for (const char* name : {"a", "b", "c", "d", "e", "f"})
    put(s + "/" + name + ".c", slurp(solutions_dir + "/correct.c"));
  put(s + "/z", slurp(programs_dir + "/sleep-forever"), 0755);
  const std::string judge_copy = d + "/judge";  // private, for the user level
  ASSERT_EQ(system(("cp '" + judge_path + "' '" + judge_copy + "'").c_str()), 0);
  std::vector<std::string> levels = {"auto"};
  if (geteuid() == 0) levels.push_back("user");
  for (const std::string& level : levels) {
    for (size_t graded : {1, 4, 6}) {
      const std::string out = d + "/out-" + level + "-" + std::to_string(graded);
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        for (int fd : {0, 1, 2}) dup2(null, fd);
        execl(judge_copy.c_str(), judge_copy.c_str(), "--sandbox", level.c_str(), "--per-group",
              "3", "--seed", "7", "--jobs", "2", "--class", s.c_str(), "--out", out.c_str(),
              (char*)nullptr);
        _exit(127);
      }
      // Killed once students are graded and more than the judge itself
      // runs (its workers, a build, a run).
      EXPECT_TRUE(
          wait_for([&] { return records_in(out) >= graded && my_descendants().size() > 1; }, pid))
          << level << " " << graded;
      const size_t before = my_descendants().size();
      kill(pid, SIGKILL);
      ASSERT_EQ(waitpid(pid, nullptr, 0), pid);
      // What it leaves ends on its own (a death signal, a closed pipe):
      // look until nothing is left, or long after any of that could take.
      std::vector<std::string> left;
      for (int look = 0; look < 3000 && !(left = my_descendants()).empty(); ++look) {
        usleep(20000);
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
      }
      std::string names;
      for (const auto& p : left) names += "\n  " + p;
      EXPECT_TRUE(left.empty()) << level << " after " << graded << " graded: of " << before
                                << ", left" << names;
    }
  }
  EXPECT_EQ(system(("rm -rf '" + d + "'").c_str()), 0);
}
