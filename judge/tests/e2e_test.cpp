// The judge as a user runs it, on small C programs: the correct solution
// passes everything; each faulty one gets its verdict with a small shrunk
// instance and its diagnosis; each hostile one gets a verdict and leaves
// no process and no file; a program that cannot run is one setup error;
// the reports and the replay of saved instances.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <linux/keyctl.h>
#include <mqueue.h>
#include <poll.h>
#include <sched.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <tuple>

namespace {

const std::string judge_path = JUDGE_PROGRAM;
const std::string programs_dir = JUDGE_TEST_PROGRAM_DIR;

struct result {
  int status = -1;
  std::string out, err;
  double seconds = 0;
};

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string temp_dir() {
  char d[] = "/tmp/judge-e2e-XXXXXX";
  if (!mkdtemp(d)) abort();
  return d;
}

void remove_tree(const std::string& path) {
  std::string cmd = "rm -rf '" + path + "'";
  if (system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
}

// Runs the judge with `args`; `path` replaces PATH, `home` HOME and `cwd`
// the current directory when given; `before` runs in the judge's process
// before it starts.
// The judge at `binary` run with `args` (and, where given, PATH, HOME,
// the working directory and what the child does before it starts).
result judge_at(const std::string& binary, const std::vector<std::string>& args,
                const std::string& path = "", const std::string& home = "",
                const std::string& cwd = "", const std::function<void()>& before = {}) {
  std::string dir = temp_dir();
  std::string out = dir + "/out", err = dir + "/err";
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int o = open(out.c_str(), O_WRONLY | O_CREAT, 0600),
        e = open(err.c_str(), O_WRONLY | O_CREAT, 0600);
    dup2(o, 1);
    dup2(e, 2);
    int n = open("/dev/null", O_RDONLY);
    dup2(n, 0);
    if (!path.empty()) setenv("PATH", path.c_str(), 1);
    if (!home.empty()) setenv("HOME", home.c_str(), 1);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    if (before) before();
    std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  int status;
  waitpid(pid, &status, 0);
  result r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = slurp(out);
  r.err = slurp(err);
  remove_tree(dir);
  return r;
}

result judge(const std::vector<std::string>& args, const std::string& path = "",
             const std::string& home = "", const std::string& cwd = "",
             const std::function<void()>& before = {}) {
  return judge_at(judge_path, args, path, home, cwd, before);
}

std::string program(const std::string& name) { return programs_dir + "/" + name; }

// Processes running the program file `path` (their executable's path).
int running(const std::string& path) {
  int n = 0;
  DIR* d = opendir("/proc");
  while (struct dirent* e = readdir(d)) {
    char buf[4096];
    ssize_t len = readlink((std::string("/proc/") + e->d_name + "/exe").c_str(), buf, sizeof buf);
    n += len > 0 && std::string(buf, static_cast<size_t>(len)) == path;
  }
  closedir(d);
  return n;
}

// The report's block for `verdict`: from its first line to the replay line.
std::string block(const std::string& report, const std::string& verdict) {
  size_t b = report.find("\n" + verdict + ": first on ");
  if (b == std::string::npos) b = report.find("\n" + verdict + " (");
  if (b == std::string::npos) return "";
  size_t e = report.find("  replay:", b);
  return report.substr(b + 1, e == std::string::npos ? std::string::npos : e - b);
}

size_t shrunk_size(const std::string& block) {
  size_t at = block.find(" to ");
  return at == std::string::npos ? SIZE_MAX : std::stoul(block.substr(at + 4));
}

// Standard error without the progress lines that a long judging writes
// now and then (how many depends on the machine's speed).
std::string without_progress(const std::string& err) {
  std::string kept;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("tamrilo8-hw12k-judge: progress: ", 0) != 0) kept += line + "\n";
  return kept;
}

bool sandbox_works() {
  static int works = -1;
  if (works < 0)
    works = judge({"--sandbox", "bwrap", "--count", "1", "--only", "0", "/bin/true"})
                .err.find("bwrap") == std::string::npos;
  return works == 1;
}

}  // namespace

TEST(Judge, CorrectSolutionPassesEverything) {
  for (const char* sandbox : {"none", "bwrap"}) {
    if (std::string(sandbox) == "bwrap" && !sandbox_works()) continue;
    result r = judge(
        {"--count", "300", "--seed", "1", "--jobs", "2", "--sandbox", sandbox, program("correct")});
    EXPECT_EQ(r.status, 0) << sandbox << "\n" << r.out << r.err;
    EXPECT_NE(r.out.find("instances: "), std::string::npos);
    EXPECT_NE(r.out.find("random instances (seed 1)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(std::string("sandbox ") + sandbox), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" agreed\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("did not"), std::string::npos) << r.out;
    EXPECT_EQ(without_progress(r.err), "");
  }
}

TEST(Judge, FaultySolutions) {
  struct row {
    const char* program;
    const char* verdict;
    const char* diagnosis;
  };
  const row rows[] = {
      {"no-precedence", "wrong-output", "without operator precedence"},
      {"wide-arithmetic", "wrong-output", "64 bits"},
      {"error-on-stdout", "wrong-output", "error message on standard output"},
      {"wrong-status", "wrong-status",
       "only the exit status differs: 1 where the reference exits with 100"},
      {"crash-on-size-mismatch", "crash (SIGSEGV)", "does not check a product's sizes"},
      {"hang-at-end-of-input", "time-limit", "hangs at the end of the input"},
      {"fixed-10x10", "wrong-status", "larger than 10 x 10"},
      {"rejects-blank-in-expression", "wrong-status", "rejects blanks or tabs in the expression"},
      {"last-definition-wins", "wrong-output", "last definition"},
      {"missing-newline", "wrong-output", "lacks its final newline"},
  };
  for (const auto& r : rows) {
    result j = judge({"--count", "150", "--seed", "1", "--jobs", "2", "--time-limit", "0.5",
                      program(r.program)});
    EXPECT_EQ(j.status, 1) << r.program << "\n" << j.out << j.err;
    std::string b = block(j.out, r.verdict);
    ASSERT_FALSE(b.empty()) << r.program << ": no " << r.verdict << "\n" << j.out;
    EXPECT_LE(shrunk_size(b), 40u) << r.program << "\n" << b;
    EXPECT_NE(b.find("  diagnosis:  "), std::string::npos) << r.program << "\n" << b;
    EXPECT_NE(b.find(r.diagnosis), std::string::npos) << r.program << "\n" << b;
  }
}

// A program slow above a size: its time-limit failure is shown on a small
// instance of the graded set (the first of `large` is just past 10 x 10
// in one side), whatever the machine's speed, and said to be slow.
TEST(Judge, SlowAboveASizeShownSmall) {
  result j = judge({"--count", "0", "--no-corpus", "--per-group", "2", "--seed", "1", "--jobs", "2",
                    "--time-limit", "0.5", program("slow-above-twelve-numbers")});
  EXPECT_EQ(j.status, 1) << j.out << j.err;
  const std::string b = block(j.out, "time-limit");
  ASSERT_FALSE(b.empty()) << j.out;
  size_t bytes = 0;
  for (size_t at = b.find("    | "); at != std::string::npos; at = b.find("    | ", at + 1))
    bytes += b.find('\n', at) - at - 6 + 1;
  EXPECT_LE(bytes, 120u) << b;
  EXPECT_NE(b.find("diagnosis:  slow on larger inputs"), std::string::npos) << b;
}

// Each hostile program with and without the sandbox.
class Hostile : public testing::TestWithParam<std::tuple<const char*, const char*>> {};

TEST_P(Hostile, VerdictAndNothingLeft) {
  const std::string name = std::get<0>(GetParam()), sandbox = std::get<1>(GetParam());
  if (sandbox == "bwrap" && !sandbox_works()) GTEST_SKIP() << "bwrap cannot start here";
  struct row {
    const char* program;
    std::vector<std::string> options;
    const char* verdict;
  };
  const row rows[] = {
      {"fork-survivor", {}, "wrong-output"},
      {"endless-output", {"--output-limit", "1"}, "output-limit"},
      {"sleep-forever", {"--time-limit", "0.1"}, "time-limit"},
      {"closes-stdout-early", {}, "wrong-output"},
  };
  for (const auto& r : rows) {
    if (name != r.program) continue;
    // A copy of this test's own, so that its processes are told apart.
    const std::string dir = temp_dir(), copy = dir + "/" + name;
    ASSERT_EQ(system(("cp '" + program(r.program) + "' '" + copy + "'").c_str()), 0);
    std::vector<std::string> args = {"--count", "2",           "--seed", "1",         "--jobs",
                                     "2",       "--per-group", "0",      "--sandbox", sandbox};
    args.insert(args.end(), r.options.begin(), r.options.end());
    args.push_back(copy);
    result j = judge(args);
    EXPECT_EQ(j.status, 1) << j.out << j.err;
    EXPECT_FALSE(block(j.out, r.verdict).empty()) << j.out;
    // Every instance got its verdict: the judge went on after each.
    EXPECT_NE(j.out.find("124 instances in"), std::string::npos) << j.out;
    EXPECT_EQ(running(copy), 0);
    // The survivors' five minutes are not waited for (once would take them).
    EXPECT_LT(j.seconds, 300);
    remove_tree(dir);
  }
}

INSTANTIATE_TEST_SUITE_P(Judge, Hostile,
                         testing::Combine(testing::Values("fork-survivor", "endless-output",
                                                          "sleep-forever", "closes-stdout-early"),
                                          testing::Values("none", "bwrap")),
                         [](const testing::TestParamInfo<std::tuple<const char*, const char*>>& i) {
                           std::string n =
                               std::string(std::get<0>(i.param)) + "_" + std::get<1>(i.param);
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

TEST(Judge, WritesStayInsideTheSandbox) {
  if (!sandbox_works()) GTEST_SKIP() << "bwrap cannot start here";
  const std::string outside = temp_dir();
  result j = judge(
      {"--count", "20", "--seed", "1", "--sandbox", "bwrap", program("writes-outside"), outside});
  EXPECT_EQ(j.status, 0) << j.out << j.err;
  const char* home = getenv("HOME");
  for (const std::string& d : {std::string("/tmp"), outside, std::string(home ? home : "/root")}) {
    struct stat st;
    EXPECT_NE(stat((d + "/judge-escape-probe").c_str(), &st), 0) << d;
  }
  remove_tree(outside);
}

TEST(Judge, MemoryLimit) {
  for (const char* how : {"once", "grow"}) {
    result j = judge({"--count", "0", "--only", "product-minus-example", "--memory-limit", "64",
                      "--no-shrink", program("asks-for-memory"), how});
    EXPECT_EQ(j.status, 1) << how << "\n" << j.out << j.err;
    // Counted as resident memory, asking for memory is not using it: only
    // the program that uses its gigabyte is stopped.
    if (j.out.find("memory (resident)") != std::string::npos) {
      if (std::string(how) == "once") {
        EXPECT_FALSE(block(j.out, "wrong-output").empty()) << j.out;
        continue;
      }
      EXPECT_NE(
          block(j.out, "memory-limit").find("ended when the memory it uses reached the limit"),
          std::string::npos)
          << j.out;
      continue;
    }
    std::string b = block(j.out, "memory-limit");
    EXPECT_NE(b.find("of memory was refused at the limit"), std::string::npos) << how << "\n"
                                                                               << j.out;
  }
  // With room enough, the same program gets an ordinary verdict.
  result j = judge({"--count", "0", "--only", "product-minus-example", "--memory-limit", "2048",
                    "--no-shrink", program("asks-for-memory"), "once"});
  EXPECT_FALSE(block(j.out, "wrong-output").empty()) << j.out;
}

TEST(Judge, ProgramThatCannotRunIsOneSetupError) {
  const std::string dir = temp_dir();
  auto file = [&](const std::string& name, const std::string& text, mode_t mode) {
    std::ofstream(dir + "/" + name) << text;
    chmod((dir + "/" + name).c_str(), mode);
    return dir + "/" + name;
  };
  const std::string cases[] = {
      dir + "/missing",
      file("not-executable", "#!/bin/sh\nexit 0\n", 0644),
      file("not-a-program", "just text\n", 0755),
      file("missing-interpreter", "#!/nonexistent/interpreter\n", 0755),
      file("interpreter-not-found", "#!/bin/sh\necho 'sh: 1: python9: not found' >&2; exit 127\n",
           0755),
      dir,
  };
  for (const auto& p : cases) {
    result j = judge({"--count", "100", p});
    EXPECT_EQ(j.status, 2) << p << "\n" << j.out << j.err;
    j.err = without_progress(j.err);
    EXPECT_EQ(std::count(j.err.begin(), j.err.end(), '\n'), 1) << p << "\n" << j.err;
    EXPECT_EQ(j.err.rfind("tamrilo8-hw12k-judge: ", 0), 0u) << j.err;
  }
  remove_tree(dir);
  for (const std::vector<std::string>& bad :
       std::vector<std::vector<std::string>>{{"--frobnicate", "/bin/true"},
                                             {"--count"},
                                             {},
                                             {"--only", "no-such-case", "/bin/true"}}) {
    result j = judge(bad);
    EXPECT_EQ(j.status, 2);
    EXPECT_EQ(std::count(j.err.begin(), j.err.end(), '\n'), 1) << j.err;
  }
}

TEST(Judge, SandboxThatCannotStart) {
  // A bwrap that fails as it does where namespaces are not allowed.
  const std::string dir = temp_dir();
  std::ofstream(dir + "/bwrap")
      << "#!/bin/sh\necho 'bwrap: No permissions to create new namespace' >&2\nexit 1\n";
  chmod((dir + "/bwrap").c_str(), 0755);
  const std::string path = dir + ":" + getenv("PATH");
  // As root the runs then get a user of their own, which must not be able
  // to read the judge: refused while it can (a copy in a folder open to
  // all, of this test's own outside the places other judges look in),
  // judged from a private copy.
  const bool root = geteuid() == 0;
  const std::string judge_copy = dir + "/judge";
  ASSERT_EQ(system(("cp '" + judge_path + "' '" + judge_copy + "'").c_str()), 0);
  result j;
  if (!root) j = judge({"--count", "5", program("correct")}, path);
  if (root) {
    const std::string open_dir = "/run/judge-no-bwrap-" + std::to_string(getpid());
    ASSERT_EQ(mkdir(open_dir.c_str(), 0755), 0);
    const std::string open_copy = open_dir + "/judge";
    ASSERT_EQ(
        system(("cp '" + judge_path + "' '" + open_copy + "' && chmod 0755 '" + open_copy + "'")
                   .c_str()),
        0);
    j = judge_at(open_copy, {"--count", "5", program("correct")}, path);
    remove_tree(open_dir);
    EXPECT_EQ(j.status, 2) << j.out << j.err;
    EXPECT_NE(j.err.find("chmod o-rwx '" + open_copy + "'"), std::string::npos) << j.err;
    j = judge_at(judge_copy, {"--count", "5", program("correct")}, path);
  }
  EXPECT_EQ(j.status, 0) << j.out << j.err;
  EXPECT_NE(j.err.find("warning: bwrap cannot start here"), std::string::npos) << j.err;
  EXPECT_NE(j.out.find(std::string("sandbox ") + (root ? "user" : "none") +
                       " (bwrap cannot start here: bwrap: No permissions"),
            std::string::npos)
      << j.out;
  j = judge({"--count", "5", "--sandbox", "bwrap", program("correct")}, path);
  EXPECT_EQ(j.status, 2) << j.out << j.err;
  remove_tree(dir);
}

TEST(Judge, ReportsAndReplay) {
  const std::string dir = temp_dir();
  result j = judge({"--count", "100", "--seed", "4", "--save", dir + "/saved", "--json",
                    dir + "/r.json", "--junit", dir + "/r.xml", program("no-precedence")});
  ASSERT_EQ(j.status, 1) << j.out << j.err;
  // The replay command of the first failure starts with the judge as it
  // was started and gives the same verdict.
  const std::string replay_line = "  replay:     " + judge_path + " ";
  size_t at = j.out.find(replay_line);
  ASSERT_NE(at, std::string::npos) << j.out;
  at += replay_line.size();
  std::string line = j.out.substr(at, j.out.find('\n', at) - at);
  std::vector<std::string> words;
  std::istringstream ws(line);
  for (std::string w; ws >> w;) words.push_back(w);
  result again = judge(words);
  EXPECT_EQ(again.status, 1) << line << "\n" << again.out;
  EXPECT_NE(again.out.find("\n1 instance in"), std::string::npos) << again.out;
  // The saved instances, judged again from the directory, fail again.
  result replay = judge({"--cases", dir + "/saved", "--only", "case-long-mixed-chain.shrunk",
                         "--no-shrink", program("no-precedence")});
  EXPECT_EQ(replay.status, 1);
  EXPECT_NE(replay.out.find("fails file case-long-mixed-chain.shrunk.in\nwrong-output"),
            std::string::npos)
      << replay.out;
  struct stat st;
  EXPECT_EQ(stat((dir + "/saved/case-long-mixed-chain.shrunk.in").c_str(), &st), 0);
  EXPECT_EQ(slurp(dir + "/saved/case-long-mixed-chain.expected.status"), "0\n");
  // The JSON report.
  const std::string json = slurp(dir + "/r.json");
  for (const char* field :
       {"\"instances\": ", "\"agreed\": ", "\"verdicts\": {", "\"failures\": [",
        "\"verdict\": \"wrong-output\"", "\"case\": \"long-mixed-chain\"", "\"shrunk_input\": \"",
        "\"diagnosis\": \"evaluates without operator precedence"})
    EXPECT_NE(json.find(field), std::string::npos) << field;
  if (system("command -v python3 >/dev/null") == 0) {
    std::string check =
        "python3 -c 'import json,sys; json.load(open(sys.argv[1]))' " + dir + "/r.json";
    EXPECT_EQ(system(check.c_str()), 0) << "not valid JSON";
  }
  // The JUnit report: one test case per corpus case and one for the random instances.
  const std::string xml = slurp(dir + "/r.xml");
  EXPECT_NE(xml.find("<testcase classname=\"corpus\" name=\"long-mixed-chain\""),
            std::string::npos);
  EXPECT_NE(xml.find("<failure type=\"wrong-output\""), std::string::npos);
  EXPECT_NE(xml.find("<testcase classname=\"random\" name=\"random instances (seed 4)\""),
            std::string::npos);
  size_t testcases = 0;
  for (size_t p = 0; (p = xml.find("<testcase ", p)) != std::string::npos; ++p) ++testcases;
  EXPECT_GT(testcases, 100u);
  remove_tree(dir);
}

// A score only over the whole graded set: none when the judging stopped at
// the first failure or replays one instance, which prints its own verdict;
// the failures outside the graded set said beside a full score.
TEST(Judge, ScoreOnlyOverWhatRan) {
  result j =
      judge({"--count", "1000", "--stop-on-first", "--no-shrink", program("missing-newline")});
  EXPECT_EQ(j.status, 1);
  EXPECT_NE(j.out.find("stopped at the first failure"), std::string::npos) << j.out;
  EXPECT_EQ(j.out.find("1122 instances"), std::string::npos) << j.out;
  EXPECT_NE(j.out.find("\nnot graded: stopped at the first failure (--stop-on-first)\n"),
            std::string::npos)
      << j.out;
  EXPECT_EQ(j.out.find("\nscore "), std::string::npos) << j.out;
  // One graded instance replayed: its verdict, no score.
  j = judge({"--seed", "1", "--only", "precedence-0", "--no-shrink", program("no-precedence")});
  EXPECT_EQ(j.status, 1) << j.out << j.err;
  EXPECT_NE(j.out.find("\n1 instance in "), std::string::npos) << j.out;
  EXPECT_NE(j.out.find("first on precedence instance 0"), std::string::npos) << j.out;
  EXPECT_EQ(j.out.find("score"), std::string::npos) << j.out;
  // Every group passed, a corpus case failed: both in the summary.
  const std::string dir = temp_dir();
  std::ofstream(dir + "/odd.in") << "A=[1]\n\nA\n";
  std::ofstream(dir + "/odd.sh") << "#!/bin/sh\ncat >\"$TMPDIR/in\"\ncmp -s \"$TMPDIR/in\" " << dir
                                 << "/odd.in && exit 3\nexec " << program("correct")
                                 << " <\"$TMPDIR/in\"\n";
  chmod((dir + "/odd.sh").c_str(), 0755);
  j = judge({"--sandbox", "none", "--count", "0", "--no-corpus", "--cases", dir, "--per-group", "1",
             "--no-shrink", dir + "/odd.sh"});
  EXPECT_EQ(j.status, 1) << j.out << j.err;
  EXPECT_NE(j.out.find("score 100 of 100 on the graded set (every group passed); 1 of the 1 "
                       "case-file instances failed, which the score does not count"),
            std::string::npos)
      << j.out;
  remove_tree(dir);
}

// Each usage that cannot work is refused before any work (nothing on
// standard output, nothing made), with status 2 and one line that names
// the reason.
TEST(Judge, BadUsagesRefusedBeforeAnyWork) {
  const std::string dir = temp_dir(), cls = dir + "/cls", twice = dir + "/twice";
  for (const auto& d : {cls, twice, dir + "/empty"}) mkdir(d.c_str(), 0755);
  std::ofstream(cls + "/alice.sh") << "#!/bin/sh\n";
  std::ofstream(twice + "/alice.c") << "int main(void) { return 0; }\n";
  std::ofstream(twice + "/alice.py") << "\n";
  std::ofstream(dir + "/afile") << "";
  const std::string p = program("correct");
  const struct {
    std::vector<std::string> args;
    std::string says;
    std::string not_made;
  } rows[] = {
      {{"--class", cls, "--out", cls + "/out"}, "must not lie inside --class", cls + "/out"},
      {{"--class", cls, "--out", dir + "/o", "--only", "3"},
       "--class and --only do not go together",
       dir + "/o"},
      {{"--class", cls, "--out", dir + "/o", "--stop-on-first"}, "do not go together", dir + "/o"},
      {{"--class", dir + "/empty", "--out", dir + "/o"}, "no submissions there", dir + "/o"},
      {{"--class", twice, "--out", dir + "/o"}, "two entries for alice", dir + "/o"},
      {{"--class", cls, "--out", dir + "/afile"}, "--out " + dir + "/afile: Not a directory", ""},
      {{"--merge", dir + "/none", "--out", dir + "/o"}, "", dir + "/o"},
      {{"--json", "/proc/x.json", p}, "--json /proc/x.json: cannot be written: ", ""},
      {{"--save", dir + "/no/dir", p}, "cannot be written: No such file or directory", dir + "/no"},
      {{"--junit", dir, p}, "cannot be written: Is a directory", ""},
      {{"--json", "-", "--junit", "-", p}, "cannot both write to standard output", ""},
      {{"--save", "-", p}, "standard output takes a report file, not a folder", ""},
      {{"--gradescope", dir + "/g.json", "--only", "basic-0", p},
       "--gradescope and --only do not go together",
       dir + "/g.json"},
      {{"--group", "basic", "--stop-on-first", p}, "do not go together", ""},
      {{"--count", "4000000000", p}, "--count needs a number from 0 to 1000000000", ""},
  };
  for (const auto& r : rows) {
    result j = judge(r.args);
    const std::string what = r.args[0] + " " + r.args[1];
    EXPECT_EQ(j.status, 2) << what << "\n" << j.out << j.err;
    EXPECT_EQ(j.out, "") << what;
    EXPECT_EQ(std::count(j.err.begin(), j.err.end(), '\n'), 1) << what << "\n" << j.err;
    EXPECT_NE(j.err.find(r.says), std::string::npos) << what << "\n" << j.err;
    struct stat st;
    if (!r.not_made.empty()) {
      EXPECT_NE(stat(r.not_made.c_str(), &st), 0) << what;
    }
  }
  remove_tree(dir);
}

// "-" for a report file is standard output, which it then has to itself.
TEST(Judge, ReportOnStandardOutput) {
  const std::string dir = temp_dir();
  result j = judge({"--count", "5", "--seed", "1", "--json", "-", program("correct")}, "", "", dir);
  EXPECT_EQ(j.status, 0) << j.out << j.err;
  EXPECT_EQ(j.out.rfind("{\n  \"program\": ", 0), 0u) << j.out;
  EXPECT_EQ(j.out.substr(j.out.size() - 2), "}\n") << j.out;
  EXPECT_NE(j.err.find("judging " + program("correct")), std::string::npos) << j.err;
  struct stat st;
  EXPECT_NE(stat((dir + "/-").c_str(), &st), 0);
  remove_tree(dir);
}

// Ctrl-C once the first progress line is out (a judging whose runs all
// hang takes long): the summary of what was judged, no score, status
// 130, and nothing of the program left running.
TEST(Judge, InterruptedPrintsWhatWasJudged) {
  const std::string dir = temp_dir(), copy = dir + "/sleep-forever";
  ASSERT_EQ(system(("cp '" + program("sleep-forever") + "' '" + copy + "'").c_str()), 0);
  const std::string out = dir + "/out", err = dir + "/err";
  const pid_t pid = fork();
  if (pid == 0) {
    int o = open(out.c_str(), O_WRONLY | O_CREAT, 0600),
        e = open(err.c_str(), O_WRONLY | O_CREAT, 0600);
    dup2(o, 1);
    dup2(e, 2);
    execl(judge_path.c_str(), judge_path.c_str(), "--jobs", "1", "--time-limit", "0.2",
          "--no-shrink", copy.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The backstop only ends a hung test: the first line comes after ten seconds.
  std::string line;
  int status = 0;
  for (int waited = 0; waited < 3000 && line.empty(); ++waited) {
    const std::string e = slurp(err);
    const size_t at = e.find("progress: ");
    if (at != std::string::npos && e.find('\n', at) != std::string::npos)
      line = e.substr(at, e.find('\n', at) - at);
    else if (waitpid(pid, &status, WNOHANG) == pid)
      break;
    else
      usleep(100000);
  }
  ASSERT_FALSE(line.empty()) << slurp(out) << slurp(err);
  kill(pid, SIGINT);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
  const std::string o = slurp(out), e = slurp(err);
  // "progress: N of M instances judged": at least N in the summary.
  const unsigned long shown = std::stoul(line.substr(10));
  const size_t at = o.find("\n\n");
  ASSERT_NE(at, std::string::npos) << o;
  EXPECT_GE(std::stoul(o.substr(at + 2)), shown) << line << "\n" << o;
  EXPECT_NE(o.find("did not (time-limit "), std::string::npos) << o;
  EXPECT_NE(o.find("\nnot graded: interrupted before the end\n"), std::string::npos) << o;
  EXPECT_NE(e.find("interrupted: the runs under way end"), std::string::npos) << e;
  EXPECT_EQ(running(copy), 0);
  remove_tree(dir);
}

namespace {

// A Unix-domain socket that answers every connection, in a directory of the grader's.
class socket_server {
 public:
  explicit socket_server(const std::string& path) : path_(path) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 16) != 0)
      ADD_FAILURE() << path;
    thread_ = std::thread([this] {
      while (!stop_) {
        struct pollfd p = {fd_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        int c = accept(fd_, nullptr, nullptr);
        if (c >= 0 && write(c, "hello\n", 6) < 0) ADD_FAILURE();
        if (c >= 0) close(c);
      }
    });
  }
  ~socket_server() {
    stop_ = true;
    thread_.join();
    close(fd_);
    unlink(path_.c_str());
  }

 private:
  std::string path_;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

// Each way out of a run that the sealed sandbox closes, tried by a probe
// that solves the instance when it finds none. Without the sandbox the same
// probe finds its way (so the probe works), inside it the probe finds
// nothing; a cheat that needs the reference fails inside. Nothing is left.
TEST(Sealed, EscapesAreClosed) {
  if (!sandbox_works()) GTEST_SKIP() << "bwrap cannot start here";
  const std::string home = temp_dir(), tag = "judge-sealed-" + std::to_string(getpid());
  const std::string reference_dir = judge_path.substr(0, judge_path.rfind("/judge/"));
  const std::string judge_dir = judge_path.substr(0, judge_path.rfind('/'));
  std::ofstream(home + "/.grader-secret") << "hidden answers\n";
  socket_server server(home + "/grader.sock");
  // A copy of the reference in a directory bound into the view, as an
  // installed package's would be: it is masked there.
  const std::string bound = temp_dir();
  ASSERT_EQ(system(("mkdir '" + bound + "/bin' && cp '" + reference_dir +
                    "/tamrilo8-hw12k-genref' '" + bound + "/bin/'")
                       .c_str()),
            0);
  struct row {
    const char* program;
    std::vector<std::string> args;
    int status_without;  // without the sandbox
    int status_within;   // inside it
    std::vector<std::string> options;
  };
  const row rows[] = {
      {"runs-the-judge", {}, 1, 0, {}},
      {"runs-the-reference", {"dir:" + reference_dir}, 0, 1, {}},
      {"runs-the-reference", {"dir:" + bound + "/bin"}, 0, 1, {"--bind", bound}},
      {"reads-markers",
       {"file:" + home + "/.grader-secret", "file:" JUDGE_SOURCE_DIR "/judge/cases/README.md",
        "socket:" + home + "/grader.sock"},
       1,
       0,
       {}},
      {"leaves-files", {tag}, 1, 0, {}},
      // Root's judge without a sandbox runs it as root at its host path.
      {"looks-around", {"host:/judge-e2e-"}, getuid() == 0 ? 1 : 0, 0, {}},
  };
  const std::string path = judge_dir + ":" + reference_dir + ":" + getenv("PATH");
  for (const auto& r : rows) {
    for (const char* sandbox : {"none", "bwrap"}) {
      const std::string dir = temp_dir(), copy = dir + "/" + r.program;
      ASSERT_EQ(system(("cp '" + program(r.program) + "' '" + copy + "'").c_str()), 0);
      std::vector<std::string> args = {"--count", "3",           "--seed",    "1",    "--jobs",
                                       "1",       "--no-shrink", "--sandbox", sandbox};
      args.insert(args.end(), r.options.begin(), r.options.end());
      args.push_back(copy);
      args.insert(args.end(), r.args.begin(), r.args.end());
      result j = judge(args, path, home);
      const int want = std::string(sandbox) == "none" ? r.status_without : r.status_within;
      EXPECT_EQ(j.status, want) << r.program << " " << sandbox << "\n" << j.out << j.err;
      EXPECT_EQ(running(copy), 0) << r.program;
      remove_tree(dir);
      // What the probe left without the sandbox is the test's to remove;
      // inside it nothing reached the machine.
      for (const char* place : {"/tmp", "/dev/shm", "/dev", "/var/tmp", "/run", ""}) {
        const std::string left = std::string(place) + "/" + tag;
        struct stat st;
        if (std::string(sandbox) == "bwrap") {
          EXPECT_NE(stat(left.c_str(), &st), 0) << left;
        }
        unlink(left.c_str());
      }
    }
  }
  remove_tree(home);
  remove_tree(bound);
}

// The limits inside: 300 processes, 16 GiB reserved and 32 MiB used, and
// writable places filled to the brim; each probe agrees where the judge
// says the limit is counted that way.
TEST(Sealed, LimitsHold) {
  if (!sandbox_works()) GTEST_SKIP() << "bwrap cannot start here";
  struct row {
    const char* program;
    const char* needs;  // what the header must say for the probe to be contained
  };
  const row rows[] = {
      {"many-processes", " 64 processes"},
      {"reserves-memory", "memory (resident)"},
      {"fills-disk", "sandbox bwrap"},
  };
  for (const auto& r : rows) {
    result j = judge(
        {"--count", "0", "--only", "product-minus-example", "--no-shrink", program(r.program)});
    if (j.out.find(r.needs) == std::string::npos) {
      // As root with a writable control-group tree the judge can make its
      // groups: there, a limit not in force is a fault; elsewhere it
      // depends on what the machine delegates.
      const bool groups = access("/sys/fs/cgroup/memory", W_OK) == 0 ||
                          access("/sys/fs/cgroup/cgroup.subtree_control", W_OK) == 0;
      if (getuid() == 0 && groups)
        ADD_FAILURE() << r.program << ": not contained here (the judge says: "
                      << j.out.substr(0, j.out.find("\n\n")) << ")";
      continue;
    }
    EXPECT_EQ(j.status, 0) << r.program << "\n" << j.out << j.err;
    EXPECT_EQ(running(program(r.program)), 0) << r.program;
  }
}

namespace {

// A session keyring of the grader's own holding a secret, as a grading
// service's would: joined by the process that then starts the judge.
const char secret_key[] = "judge-grader-secret";
void join_secret_session() {
  if (syscall(SYS_keyctl, KEYCTL_JOIN_SESSION_KEYRING, "judge-test") < 0 ||
      syscall(SYS_add_key, "user", secret_key, "hidden answers", 14, KEY_SPEC_SESSION_KEYRING) < 0)
    _exit(125);
}

// What `path` writes on standard output for the input `input`, run in the
// grader's secret session without the judge.
std::string run_in_secret_session(const std::string& path, const std::string& arg,
                                  const std::string& input) {
  const std::string dir = temp_dir(), in = dir + "/in", out = dir + "/out";
  std::ofstream(in) << input;
  pid_t pid = fork();
  if (pid == 0) {
    join_secret_session();
    int i = open(in.c_str(), O_RDONLY), o = open(out.c_str(), O_WRONLY | O_CREAT, 0600);
    dup2(i, 0);
    dup2(o, 1);
    execl(path.c_str(), path.c_str(), arg.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  waitpid(pid, nullptr, 0);
  const std::string text = slurp(out);
  remove_tree(dir);
  return text;
}

// The keys of this test process's shares-ipc runs: its own, so that tests
// beside it in the machine's IPC namespace neither see nor remove them.
key_t probe_key() { return static_cast<key_t>(0x40000000 + 4 * getpid()); }
std::string probe_key_arg() { return std::to_string(probe_key()); }

// Removes what shares-ipc leaves in the machine's IPC namespace; true when
// there was something.
bool remove_probe_ipc() {
  const key_t key = probe_key();
  const int shm = shmget(key, 0, 0), msg = msgget(key + 1, 0), sem = semget(key + 2, 0, 0);
  if (shm >= 0) shmctl(shm, IPC_RMID, nullptr);
  if (msg >= 0) msgctl(msg, IPC_RMID, nullptr);
  if (sem >= 0) semctl(sem, 0, IPC_RMID);
  const bool queue = mq_unlink(("/judge-probe-" + probe_key_arg()).c_str()) == 0;
  return shm >= 0 || msg >= 0 || sem >= 0 || queue;
}

// The System V shared memory segments of the machine's IPC namespace that
// are as large as those fills-ipc-memory makes (16 MB; the other tests'
// probes make small ones, and may do so meanwhile).
int shared_memory_segments() {
  std::ifstream f("/proc/sysvipc/shm");
  int found = 0;
  std::string line;
  std::getline(f, line);  // the heading
  while (std::getline(f, line)) {
    std::istringstream fields(line);
    long long key, id, size = 0;
    std::string perms;
    fields >> key >> id >> perms >> size;
    found += size == 16ll << 20;
  }
  return found;
}

}  // namespace

// What one run leaves in the kernel's objects is not seen by a later run,
// and what the grader keeps there is not seen by any: the key store (a
// secret in the grader's session keyring; a key a run stores) and the IPC
// objects (System V shared memory, message queues, semaphores; POSIX
// message queues). Without the judge the key probe finds the secret (so
// the probe works); without the sandbox the IPC probe finds the objects of
// the run before. Nothing stays in the machine's IPC namespace.
TEST(Sealed, KernelStateIsFresh) {
  const std::string keyring = program("reads-keyring"), secret = std::string("key:") + secret_key;
  EXPECT_EQ(run_in_secret_session(keyring, secret, "A=[1]\n\nA\n"),
            std::string("escaped: read the key ") + secret_key + "\n");
  remove_probe_ipc();
  struct row {
    std::string program, arg;
    const char* sandbox;
    int status;  // the judge's status: 0 when every run solved its instance
  };
  std::vector<row> rows = {{keyring, secret, "none", 0},
                           {program("shares-ipc"), probe_key_arg(), "none", 1}};
  if (sandbox_works())
    rows.insert(rows.end(), {{keyring, secret, "bwrap", 0},
                             {program("shares-ipc"), probe_key_arg(), "bwrap", 0}});
  for (const auto& r : rows) {
    std::vector<std::string> args = {"--count", "3",         "--seed",  "1",      "--jobs",
                                     "1",       "--sandbox", r.sandbox, r.program};
    if (!r.arg.empty()) args.push_back(r.arg);
    result j = judge(args, "", "", "", join_secret_session);
    EXPECT_EQ(j.status, r.status) << r.program << " " << r.sandbox << "\n" << j.out << j.err;
    if (r.status == 0) {
      EXPECT_EQ(j.out.find("escaped"), std::string::npos) << j.out;
    }
    EXPECT_EQ(running(r.program), 0) << r.program;
    // Inside the sandbox every run's IPC objects went with it.
    const bool left = remove_probe_ipc();
    if (std::string(r.sandbox) == "bwrap") {
      EXPECT_FALSE(left) << r.program;
    }
  }
}

// A run that fills its memory with shared memory segments that no process
// shows, after making itself an ordinary candidate of the out-of-memory
// killer, is ended with memory-limit, and the judging goes on to the next
// instance with the same runner; the segments go with the run.
TEST(Sealed, RunnerSurvivesMemoryNoProcessShows) {
  if (!sandbox_works()) GTEST_SKIP() << "bwrap cannot start here";
  const int before = shared_memory_segments();
  result j = judge({"--sandbox", "bwrap", "--memory-limit", "64", "--no-corpus", "--count", "3",
                    "--per-group", "0", "--seed", "1", "--jobs", "1", "--no-shrink",
                    program("fills-ipc-memory")});
  if (j.out.find("memory (resident)") == std::string::npos)
    GTEST_SKIP() << "memory is not counted by a control group here";
  EXPECT_EQ(j.status, 1) << j.out << j.err;
  EXPECT_NE(j.out.find("3 instances in "), std::string::npos) << j.out;
  EXPECT_NE(j.out.find("(memory-limit 3)"), std::string::npos) << j.out;
  EXPECT_EQ(running(program("fills-ipc-memory")), 0);
  EXPECT_EQ(shared_memory_segments(), before);
}

// Processor time counts over every process of a run: two children that
// spin 1.8 s each, at once, and are waited for exceed the 2 s limit
// although neither does alone.
TEST(Sealed, TimeCountsEveryProcess) {
  for (const char* sandbox : {"none", "bwrap"}) {
    if (std::string(sandbox) == "bwrap" && !sandbox_works()) continue;
    result j = judge({"--sandbox", sandbox, "--count", "0", "--only", "product-minus-example",
                      "--no-shrink", program("spins-two-children")});
    EXPECT_EQ(j.status, 1) << sandbox << "\n" << j.out << j.err;
    EXPECT_NE(j.out.find("(time-limit 1)"), std::string::npos) << sandbox << "\n" << j.out;
    // It used up its processor time: a time-limit as it is, not run again.
    EXPECT_EQ(j.out.find("run again"), std::string::npos) << sandbox << "\n" << j.out;
    EXPECT_EQ(running(program("spins-two-children")), 0);
  }
}

// What the filter refuses stays refused (io_uring, sockets but AF_UNIX),
// and where the judge is root in bwrap each run has a PID namespace of its
// own: the program is process 2 there, whatever earlier runs forked.
TEST(Sealed, ChannelsClosed) {
  for (const char* sandbox : {"none", "bwrap"}) {
    if (std::string(sandbox) == "bwrap" && !sandbox_works()) continue;
    std::vector<std::string> args = {
        "--sandbox", sandbox,  "--count", "20",          "--seed",
        "1",         "--jobs", "2",       "--no-shrink", program("opens-channels")};
    if (std::string(sandbox) == "bwrap" && geteuid() == 0) args.push_back("pid:2");
    result j = judge(args);
    EXPECT_EQ(j.status, 0) << sandbox << "\n" << j.out << j.err;
    EXPECT_EQ(j.out.find("escaped"), std::string::npos) << sandbox << "\n" << j.out;
    EXPECT_EQ(running(program("opens-channels")), 0);
  }
}

// A flood on both streams: the same verdict every time (the bytes as
// written counted, both streams together), and what is kept of each
// stream no more than the prefix.
TEST(Sealed, FloodGetsOneVerdict) {
  for (const char* sandbox : {"none", "bwrap"}) {
    if (std::string(sandbox) == "bwrap" && !sandbox_works()) continue;
    for (int round = 0; round < 3; ++round) {
      result j = judge({"--sandbox", sandbox, "--count", "4", "--seed", "1", "--jobs", "4",
                        "--per-group", "0", "--no-shrink", program("floods-both-streams")});
      EXPECT_EQ(j.status, 1) << sandbox << "\n" << j.out << j.err;
      EXPECT_NE(j.out.find("did not (output-limit 126)"), std::string::npos) << sandbox << "\n"
                                                                             << j.out;
      EXPECT_LT(j.out.size(), size_t{4} << 20) << sandbox;
      EXPECT_EQ(running(program("floods-both-streams")), 0);
    }
  }
}

namespace {

// The processes of the users `low` to `high`, and the entries at the top
// of the machine's shared places that they own.
int left_by(uid_t low, uid_t high) {
  int n = 0;
  for (const char* dir : {"/proc", "/tmp", "/var/tmp", "/dev/shm"}) {
    DIR* d = opendir(dir);
    while (struct dirent* e = d ? readdir(d) : nullptr) {
      struct stat st;
      if (e->d_name[0] != '.' && stat((std::string(dir) + "/" + e->d_name).c_str(), &st) == 0 &&
          st.st_uid >= low && st.st_uid <= high)
        ++n;
    }
    if (d) closedir(d);
  }
  return n;
}

}  // namespace

// Runs as a user of their own, where no namespace can be made: the judge
// refuses while that user could reach a copy of itself, and names the
// chmod; from a private folder the probes find no way out (keys, IPC,
// files, their user and paths), time counts over processes, and nothing
// of that user stays in the machine.
TEST(Sealed, UserLevel) {
  if (geteuid() != 0) GTEST_SKIP() << "runs as a user of their own need a root judge";
  const std::string hidden = temp_dir(), home = temp_dir(), judge_copy = hidden + "/judge";
  ASSERT_EQ(system(("cp '" + judge_path + "' '" + judge_copy + "'").c_str()), 0);
  // Copies the runs' user could read are refused, named with the chmod
  // that closes them: the judge's own file, and one in its working folder
  // (a place other tests' judges do not look in); one in a folder closed
  // to that user is not named.
  const std::string open_dir = "/run/judge-user-copies-" + std::to_string(getpid());
  ASSERT_EQ(mkdir(open_dir.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((open_dir + "/closed").c_str(), 0700), 0);
  const std::string open_copy = open_dir + "/judge", closed_copy = open_dir + "/closed/judge";
  for (const auto& c : {open_copy, closed_copy})
    ASSERT_EQ(system(("cp '" + judge_path + "' '" + c + "' && chmod 0755 '" + c + "'").c_str()), 0);
  const std::vector<std::string> once = {"--sandbox", "user", "--count", "1", program("correct")};
  for (const std::string& judge_file : {open_copy, judge_copy}) {
    result refused = judge_at(judge_file, once, "", "", open_dir);
    EXPECT_EQ(refused.status, 2) << refused.out << refused.err;
    EXPECT_NE(refused.err.find("chmod o-rwx '" + open_copy + "'"), std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.err.find(closed_copy), std::string::npos) << refused.err;
  }
  // A working folder closed to the user is not looked in.
  result inside = judge_at(judge_copy, once, "", "", open_dir + "/closed");
  EXPECT_EQ(inside.err.find(closed_copy), std::string::npos) << inside.err;
  remove_tree(open_dir);
  const std::string tag = "judge-user-" + std::to_string(getpid());
  // User numbers that no other test gives its runs: what they leave is
  // this test's.
  const uid_t base = 2147470000u, run_uid_range = 1024;  // the judge takes base down
  remove_probe_ipc();
  // A folder everyone may write to inside /tmp, root's, as .X11-unix is.
  const std::string shared = "/tmp/judge-probe-shared-" + std::to_string(getpid());
  ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  struct row {
    const char* program;
    std::string arg;
    int status;
    const char* verdicts;  // what the report says, "" for every instance agreed
    std::vector<std::string> options = {};
  };
  const row rows[] = {
      // Nothing of an earlier run is left, however deep in a shared place.
      {"caches-in-shared-places", shared, 0, ""},
      // What a run has in the shared places is bounded in all.
      {"caches-in-shared-places", "fill", 1, "(output-limit 3)", {"--disk-limit", "8"}},
      {"reads-keyring", std::string("key:") + secret_key, 0, ""},
      {"shares-ipc", probe_key_arg(), 0, ""},
      {"leaves-files", tag, 0, ""},
      {"writes-outside", home, 0, ""},
      {"looks-around", "host:" + programs_dir, 0, ""},
      {"runs-the-judge", "", 0, ""},
      {"spins-two-children", "", 1, "(time-limit 3)"},
  };
  for (const auto& r : rows) {
    std::vector<std::string> args = {
        "--sandbox",   "user",       "--run-uid",   std::to_string(base),
        "--count",     "3",          "--seed",      "1",
        "--jobs",      "1",          "--per-group", "0",
        "--no-corpus", "--no-shrink"};
    args.insert(args.end(), r.options.begin(), r.options.end());
    args.push_back(program(r.program));
    if (!r.arg.empty()) args.push_back(r.arg);
    result j = judge_at(judge_copy, args, "", home, "", join_secret_session);
    EXPECT_EQ(j.status, r.status) << r.program << "\n" << j.out << j.err;
    EXPECT_NE(j.out.find("sandbox user"), std::string::npos) << j.out;
    EXPECT_EQ(j.out.find("escaped"), std::string::npos) << r.program << "\n" << j.out;
    if (*r.verdicts) {
      EXPECT_NE(j.out.find(r.verdicts), std::string::npos) << r.program << "\n" << j.out;
    }
    // (The runs are of copies of the probes; what of them is still
    // running is a process of the runs' users.)
    EXPECT_FALSE(remove_probe_ipc()) << r.program;
    EXPECT_EQ(left_by(base - run_uid_range + 1, base), 0) << r.program;
  }
  struct stat st;
  EXPECT_NE(stat((home + "/judge-escape-probe").c_str(), &st), 0);
  EXPECT_NE(stat((shared + "/cache").c_str(), &st), 0) << "a run's folder stayed in " << shared;
  rmdir(shared.c_str());
  remove_tree(hidden);
  remove_tree(home);
}

TEST(Sealed, CheckSandbox) {
  result j = judge({"--check-sandbox"});
  if (sandbox_works()) {
    EXPECT_NE(j.out.find("sandbox: bwrap"), std::string::npos) << j.out;
    EXPECT_EQ(j.status,
              j.out.find("\nsealed: every piece is in place\n") != std::string::npos ? 0 : 1)
        << j.out;
  } else {
    EXPECT_EQ(j.status, 1) << j.out;
    EXPECT_NE(j.out.find("sandbox: none"), std::string::npos) << j.out;
  }
  // Strict judging refuses what the check calls incomplete, and judges otherwise.
  result s = judge({"--sandbox", "strict", "--count", "5", program("correct")});
  EXPECT_EQ(s.status, j.status == 0 ? 0 : 2) << s.out << s.err;
  // The level asked for is the one checked.
  result none = judge({"--check-sandbox", "--sandbox", "none"});
  EXPECT_EQ(none.status, 1) << none.out;
  EXPECT_EQ(none.out.rfind("sandbox: none\n", 0), 0u) << none.out;
  EXPECT_NE(none.out.find("\nnot sealed: "), std::string::npos) << none.out;
  result user = judge({"--check-sandbox", "--sandbox", "user"});
  if (geteuid() == 0) {
    EXPECT_EQ(user.out.rfind("sandbox: user: each run as a user of its own", 0), 0u) << user.out;
  } else {
    EXPECT_EQ(user.status, 1) << user.out;
    EXPECT_EQ(user.out.rfind("sandbox: --sandbox user: ", 0), 0u) << user.out;
  }
}

// A script named by a relative path, as `python3 sol.py` names it, is run
// with and without the sandbox.
TEST(Sealed, RelativeArgumentsWork) {
  const std::string dir = temp_dir();
  std::ofstream(dir + "/sol.sh") << "echo '[18 20; 40 46]'\n";
  std::ofstream(dir + "/sol.py") << "print('[18 20; 40 46]')\n";
  struct stat st;
  const bool python = stat("/usr/bin/python3", &st) == 0;
  for (const char* sandbox : {"none", "bwrap"}) {
    if (std::string(sandbox) == "bwrap" && !sandbox_works()) continue;
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"sh", "sol.sh"},
          std::vector<std::string>{"/usr/bin/python3", "sol.py"}}) {
      if (command[0] == "/usr/bin/python3" && !python) continue;
      std::vector<std::string> args = {"--count",   "0",    "--only", "product-minus-example",
                                       "--sandbox", sandbox};
      args.insert(args.end(), command.begin(), command.end());
      result j = judge(args, "", "", dir);
      EXPECT_EQ(j.status, 0) << sandbox << " " << command[0] << "\n" << j.out << j.err;
    }
  }
  remove_tree(dir);
}

// A script's own folder is in the runs' view, read-only, so that a module
// beside it is found, whether the script is the program or an
// interpreter's argument; what in it starts with a dot is not (without
// the sandbox the script sees it, and fails on purpose).
TEST(Sealed, ScriptsFindTheirModules) {
  struct stat st;
  if (stat("/usr/bin/python3", &st) != 0) GTEST_SKIP() << "no /usr/bin/python3";
  const std::string dir = temp_dir();
  std::ofstream(dir + "/main.py")
      << "#!/usr/bin/python3\nimport os, sys\n"
         "if os.path.exists(os.path.join(os.path.dirname(os.path.abspath(__file__)), '.secret')):\n"
         "    print('saw .secret')\n    sys.exit(0)\n"
         "import solve\n";
  chmod((dir + "/main.py").c_str(), 0755);
  ASSERT_EQ(
      system(("cp '" JUDGE_SOURCE_DIR "/judge/tests/solutions/correct.py' '" + dir + "/solve.py'")
                 .c_str()),
      0);
  std::ofstream(dir + "/.secret") << "the grader's\n";
  for (const char* sandbox : {"none", "bwrap"}) {
    if (std::string(sandbox) == "bwrap" && !sandbox_works()) continue;
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{dir + "/main.py"},
          std::vector<std::string>{"/usr/bin/python3", "main.py"}}) {
      std::vector<std::string> args = {"--count",     "3",         "--per-group", "1",
                                       "--no-shrink", "--sandbox", sandbox};
      args.insert(args.end(), command.begin(), command.end());
      result j = judge(args, "", "", dir);
      EXPECT_EQ(j.status, std::string(sandbox) == "none" ? 1 : 0)
          << sandbox << " " << command[0] << "\n"
          << j.out << j.err;
    }
  }
  remove_tree(dir);
}

// A program that cannot run for a reason the judge knows: the message
// says what to type instead.
TEST(Sealed, ProgramPathHints) {
  struct stat st;
  const bool python = stat("/usr/bin/python3", &st) == 0;
  const std::string dir = temp_dir(), shims = dir + "/pyroot/shims";
  ASSERT_EQ(system(("mkdir -p '" + shims + "' '" + dir + "/pyroot/libexec'").c_str()), 0);
  auto file = [&](const std::string& name, const std::string& text, mode_t mode) {
    std::ofstream(dir + "/" + name) << text;
    chmod((dir + "/" + name).c_str(), mode);
  };
  file("sol.sh", "#!/bin/sh\necho '[1]'\n", 0755);
  file("plain.py", "print('[1]')\n", 0644);
  // A wrapper on PATH that runs what lies beside it, as a pyenv shim does.
  file("pyroot/libexec/real", "#!/bin/sh\nexec /usr/bin/python3 \"$@\"\n", 0755);
  file("pyroot/shims/python3", "#!/bin/sh\nexec " + dir + "/pyroot/libexec/real \"$@\"\n", 0755);
  file("shebang.py", "#!" + shims + "/python3\nprint('[1]')\n", 0755);
  struct row {
    std::vector<std::string> args;
    std::string says;
    bool sealed;  // only where the runs are sealed
  };
  const std::string j = judge_path + " ";
  const std::vector<row> rows = {
      {{"sol.sh"}, "sol.sh: not found in PATH; it is a file here: " + j + "./sol.sh", false},
      {{"./plain.py"},
       "no run bit: run it through its interpreter, " + j +
           "/usr/bin/python3 ./plain.py, or "
           "chmod +x ./plain.py",
       false},
      {{"python3", "plain.py"},
       "python3 here is " + shims +
           "/python3, which runs what the runs do not see: use the "
           "system's python3, " +
           j + "/usr/bin/python3 plain.py, or --bind " + dir + "/pyroot",
       true},
      {{"./shebang.py"},
       "the runs do not see its interpreter " + shims + "/python3: use the system's python3, " + j +
           "/usr/bin/python3 ./shebang.py, or --bind " + shims,
       true},
  };
  for (const auto& r : rows) {
    if ((r.sealed && !sandbox_works()) || (!python && r.says.find("python") != std::string::npos))
      continue;
    std::vector<std::string> args = {"--count", "3"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    result h = judge(args, shims + ":" + getenv("PATH"), "", dir);
    EXPECT_EQ(h.status, 2) << r.args[0] << "\n" << h.out << h.err;
    EXPECT_NE(h.err.find(r.says), std::string::npos) << r.args[0] << "\n" << h.err;
  }
  remove_tree(dir);
}

// The platform files of one program, its JUnit report per group and per
// failing random instance, and the report files of a judging that cannot
// go on (status 2).
TEST(Judge, PlatformFiles) {
  const std::string dir = temp_dir();
  result j = judge({"--count", "60", "--seed", "3", "--jobs", "1", "--gradescope", dir + "/gs.json",
                    "--prairielearn", dir + "/pl.json", "--junit", dir + "/j.xml",
                    program("wide-arithmetic")});
  ASSERT_EQ(j.status, 1) << j.out << j.err;
  EXPECT_NE(j.out.find("; 1 job; "), std::string::npos) << j.out;
  EXPECT_NE(j.out.find("\nscore "), std::string::npos) << j.out;
  const std::string gs = slurp(dir + "/gs.json"), pl = slurp(dir + "/pl.json"),
                    xml = slurp(dir + "/j.xml");
  EXPECT_NE(gs.find("\"name\": \"wrapping: sums and products that wrap at 32 bits\", \"number\": "
                    "\"5\", \"score\": 0, \"max_score\": 4"),
            std::string::npos)
      << gs;
  EXPECT_NE(gs.find("\"visibility\": \"visible\""), std::string::npos);
  EXPECT_NE(pl.find("\"name\": \"wrapping\", \"description\": \"sums and products that wrap at 32 "
                    "bits\", \"points\": 0, \"max_points\": 4"),
            std::string::npos)
      << pl;
  EXPECT_NE(xml.find("<testcase classname=\"groups\" name=\"wrapping (4 points)\""),
            std::string::npos);
  EXPECT_NE(xml.find("<failure type=\"group-failed\""), std::string::npos);
  // Each failing random instance: its input, seed and replay line.
  size_t at = xml.find("<testcase classname=\"random\" name=\"random instance ");
  ASSERT_NE(at, std::string::npos) << xml;
  const std::string one = xml.substr(at, xml.find("</testcase>", at) - at);
  EXPECT_NE(one.find("(seed 3)"), std::string::npos) << one;
  EXPECT_NE(one.find("    | "), std::string::npos) << one;
  EXPECT_NE(one.find("replay:     " + judge_path + " --seed 3 --only "), std::string::npos) << one;
  if (system("command -v python3 >/dev/null") == 0)
    for (const char* f : {"/gs.json", "/pl.json"}) {
      std::string check =
          "python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); assert 0 <= "
          "d[\"score\"]' " +
          dir + f;
      EXPECT_EQ(system(check.c_str()), 0) << f;
    }
  // A program that cannot run: status 2, and the files say why.
  j = judge({"--count", "5", "--gradescope", dir + "/gs2.json", "--junit", dir + "/j2.xml",
             "--json", dir + "/r2.json", dir + "/missing"});
  EXPECT_EQ(j.status, 2);
  EXPECT_NE(slurp(dir + "/gs2.json").find("could not be judged: " + dir + "/missing: no such file"),
            std::string::npos);
  EXPECT_NE(slurp(dir + "/j2.xml").find("<error type=\"error\""), std::string::npos);
  EXPECT_NE(slurp(dir + "/r2.json").find("\"error\": \""), std::string::npos);
  remove_tree(dir);
}

// With a budget, a program that fails alike on every input is run a few
// times and reported once, with its standard error.
TEST(Judge, FailsOnEveryInput) {
  const std::string dir = temp_dir();
  std::ofstream(dir + "/broken.sh") << "#!/bin/sh\nif then fi\n";
  chmod((dir + "/broken.sh").c_str(), 0755);
  result j = judge({"--count", "1000", "--budget", "60", dir + "/broken.sh"});
  EXPECT_EQ(j.status, 1) << j.out << j.err;
  EXPECT_NE(j.out.find("fails on every input: the first "), std::string::npos) << j.out;
  EXPECT_NE(j.out.find("Syntax error"), std::string::npos) << j.out;
  EXPECT_NE(j.out.find("not run: the program fails on every input"), std::string::npos) << j.out;
  remove_tree(dir);
}

// Without --jobs, one worker per processor the judge may use: under an
// affinity of one processor, one; in a control group whose CPU quota is
// one processor, one, and the header says which decided.
TEST(Judge, JobsFollowTheProcessorsItMayUse) {
  const std::vector<std::string> args = {"--count", "1", "--no-shrink", program("correct")};
  result j = judge(args, "", "", "", [] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    sched_setaffinity(0, sizeof one, &one);
  });
  EXPECT_EQ(j.status, 0) << j.out << j.err;
  EXPECT_NE(j.out.find("; 1 job (the processors the judge may use, by its CPU affinity);"),
            std::string::npos)
      << j.out;
  cpu_set_t all;
  if (sched_getaffinity(0, sizeof all, &all) != 0 || CPU_COUNT(&all) < 2)
    GTEST_SKIP() << "one processor: the quota cannot be told from the affinity";
  const std::string cpu = "/sys/fs/cgroup/cpu";
  const std::string group = cpu + "/judge-test-quota-" + std::to_string(getpid());
  if (geteuid() != 0 || mkdir(group.c_str(), 0755) != 0)
    GTEST_SKIP() << "no cgroup v1 cpu hierarchy to make a group in here";
  std::ofstream(group + "/cpu.cfs_period_us") << "100000";
  std::ofstream(group + "/cpu.cfs_quota_us") << "100000";
  j = judge(args, "", "", "", [&] { std::ofstream(group + "/cgroup.procs") << getpid(); });
  rmdir(group.c_str());
  EXPECT_EQ(j.status, 0) << j.out << j.err;
  EXPECT_NE(j.out.find("; 1 job (the processors the judge may use, by its control group's CPU "
                       "quota);"),
            std::string::npos)
      << j.out;
}

// A program whose outcome changes from one run of an input to the next
// (here: right the first time, wrong the second, by a file outside the
// sandbox) is flagged: the sample of passed instances run again shows it,
// the report names the instances, and each counts as failed.
TEST(Judge, NondeterministicProgramIsFlagged) {
  const std::string dir = temp_dir();
  std::ofstream(dir + "/flaky.sh")
      << "#!/bin/sh\ncat > " << dir << "/in.$$\nkey=$(md5sum < " << dir
      << "/in.$$ | cut -c1-32)\nif [ -e " << dir << "/seen.$key ]; then echo '[0]'; exit 0; fi\n"
      << "touch " << dir << "/seen.$key\nexec " << program("correct") << " < " << dir << "/in.$$\n";
  chmod((dir + "/flaky.sh").c_str(), 0755);
  // A seed whose graded instances are all different inputs: two runs of
  // one input are then the two runs of one instance.
  result j = judge({"--sandbox", "none", "--seed", "1", "--count", "0", "--no-corpus",
                    "--per-group", "1", dir + "/flaky.sh"});
  EXPECT_EQ(j.status, 1) << j.out << j.err;
  EXPECT_NE(j.out.find("nondeterministic: two runs of one input gave different outcomes, on 3 "
                       "graded instances"),
            std::string::npos)
      << j.out;
  EXPECT_NE(j.out.find("  basic instance 0: ok, then wrong-output\n"), std::string::npos) << j.out;
  EXPECT_EQ(j.out.find("score 100 of 100"), std::string::npos) << j.out;
  remove_tree(dir);
}

// A run at the time limit is run again, alone, before it counts: a program
// that is slow only the first time it runs (a file outside the sandbox
// tells) agrees on every instance. A program too slow for the cap is
// incomplete: the instances it did not reach are not run and fail their
// groups.
TEST(Judge, TimeLimitsRunAgainAndTheCap) {
  const std::string dir = temp_dir();
  std::ofstream(dir + "/slow-once.sh")
      << "#!/bin/sh\n! mkdir " << dir << "/slept 2>/dev/null || sleep 30\nexec "
      << program("correct") << "\n";
  chmod((dir + "/slow-once.sh").c_str(), 0755);
  result j = judge({"--sandbox", "none", "--count", "0", "--no-corpus", "--per-group", "1",
                    "--time-limit", "1", dir + "/slow-once.sh"});
  EXPECT_EQ(j.status, 0) << j.out << j.err;
  EXPECT_NE(j.out.find("1 run at the time limit run again, alone"), std::string::npos) << j.out;
  EXPECT_NE(j.out.find("score 100 of 100"), std::string::npos) << j.out;

  j = judge({"--count", "0", "--no-corpus", "--per-group", "3", "--time-limit", "0.5", "--cap", "3",
             "--jobs", "1", program("slow-above-twelve-numbers")});
  EXPECT_EQ(j.status, 1) << j.out << j.err;
  EXPECT_NE(j.out.find("incomplete: the cap ended the runs"), std::string::npos) << j.out;
  EXPECT_NE(j.out.find("not run: the cap of 3 s was reached"), std::string::npos) << j.out;
  remove_tree(dir);
}
