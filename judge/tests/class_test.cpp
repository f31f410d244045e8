// A class graded as a teacher grades it: a folder of submissions built in
// the test from the test solutions (a correct C file, faulty ones, a folder
// with a Makefile, a C file that does not compile, a shell script with a
// syntax error, a file without the run bit, a Python script, a program
// that is slow above 12 numbers), then the gradebook, each student's
// files, resuming, shares merged, and the class page as a browser renders it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace {

const std::string kJudge = JUDGE_PROGRAM;
const std::string kPrograms = JUDGE_TEST_PROGRAM_DIR;
const std::string kSolutions = JUDGE_SOLUTIONS_DIR;

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void put(const std::string& path, const std::string& text, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << text;
  chmod(path.c_str(), mode);
}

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
  int s = system((kJudge + " " + args + " </dev/null >" + d + "/out 2>" + d + "/err").c_str());
  run_t r;
  r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  r.out = slurp(d + "/out");
  r.err = slurp(d + "/err");
  if (system(("rm -rf " + d).c_str()) != 0) ADD_FAILURE();
  return r;
}

// gradebook.csv as rows of named fields (no field here holds a comma
// inside quotes but the diagnosis, which is last but one).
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

// The gradebook without what differs from run to run: the seconds, and
// the rows of the students whose budget decides how far they got (the
// Python script and the slow program).
std::string without_timing(const std::string& csv) {
  std::istringstream in(csv);
  std::string out;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("gina,", 0) != 0 && line.rfind("hank,", 0) != 0)
      out += line.substr(0, line.rfind(',')) + "\n";
  return out;
}

class Class : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    char d[] = "/tmp/judge-class-XXXXXX";
    if (!mkdtemp(d)) abort();
    root_ = d;
    const std::string s = root_ + "/submissions";
    mkdir(s.c_str(), 0755);
    put(s + "/alice.c", slurp(kSolutions + "/correct.c"));
    put(s + "/bob.c", slurp(kSolutions + "/no-precedence.c"));
    mkdir((s + "/carol").c_str(), 0755);
    put(s + "/carol/correct.c", slurp(kSolutions + "/correct.c"));
    put(s + "/carol/crash.c", slurp(kSolutions + "/crash-on-size-mismatch.c"));
    put(s + "/carol/Makefile", "matrix: crash.c correct.c\n\tcc -std=c11 -O2 -o matrix crash.c\n");
    put(s + "/dave.c", "int main( { return 0; }\n");
    put(s + "/erin.sh", "#!/bin/sh\nif then fi\n", 0755);
    put(s + "/ivan.sh", "#!/bin/sh\necho 'Chybn\xc3\xbd vstup' >&2\nexit 3\n", 0755);
    put(s + "/frank", slurp(kPrograms + "/correct"), 0644);
    put(s + "/hank", slurp(kPrograms + "/slow-above-twelve-numbers"), 0755);
    if (have("python3")) {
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
  static std::string options() {
    return "--count 150 --seed 7 --time-limit 0.5 --budget 8 --jobs 2";
  }
  static std::string graded() { return root_ + "/graded"; }
  static std::string root_, output_;
  static int status_;
};
std::string Class::root_, Class::output_;
int Class::status_ = -1;

TEST_F(Class, GradebookFilesResumeAndShares) {
  const std::string out = graded();
  ASSERT_EQ(status_, 0) << output_;
  EXPECT_NE(output_.find("seed 7"), std::string::npos) << output_;
  EXPECT_NE(slurp(out + "/class.txt").find("seed 7\n"), std::string::npos);

  auto rows = gradebook(out + "/gradebook.csv");
  const std::string max = rows["alice"]["max_score"];
  struct expect {
    const char* student;
    const char* status;
    bool full_score;
    const char* diagnosis;  // a part of it
  };
  const expect table[] = {
      {"alice", "graded", true, ""},
      {"bob", "graded", false, "without operator precedence"},
      {"carol", "graded", false, ""},
      {"dave", "build-error", false, "error"},
      {"erin", "graded", false, "fails on every input"},
      {"frank", "not-runnable", false, "not executable"},
      {"hank", "graded", false, ""},
      {"ivan", "graded", false, "fails on every input: Chybn\xc3\xbd vstup"},
  };
  for (const auto& e : table) {
    ASSERT_TRUE(rows.count(e.student)) << e.student;
    auto& row = rows[e.student];
    EXPECT_EQ(row["status"], e.status) << e.student;
    EXPECT_EQ(row["max_score"], max) << e.student;
    EXPECT_EQ(row["score"] == max, e.full_score) << e.student << " " << row["score"];
    EXPECT_NE(row["diagnosis"].find(e.diagnosis), std::string::npos)
        << e.student << ": " << row["diagnosis"];
    for (const char* file : {"feedback.txt", "results.json", "junit.xml", "record.txt"})
      EXPECT_FALSE(slurp(out + "/" + e.student + "/" + file).empty()) << e.student << "/" << file;
  }
  EXPECT_EQ(rows["bob"]["first_failed_group"], "precedence");
  EXPECT_NE(rows["carol"]["crash"], "0");  // built by its Makefile, and run
  // A program failing on every input is run a few times, not a thousand.
  EXPECT_LT(std::stoul(rows["erin"]["instances"]), 20u);
  EXPECT_NE(slurp(out + "/erin/feedback.txt").find("Syntax error"), std::string::npos);
  // The slow one stays within its budget, with what it left out said.
  EXPECT_LT(std::stod(rows["hank"]["seconds"]), 8 + 4.0);
  EXPECT_NE(rows["hank"]["skipped"], "0");
  EXPECT_NE(slurp(out + "/hank/feedback.txt").find("at the time limit"), std::string::npos);
  if (have("python3")) {
    EXPECT_EQ(rows["gina"]["status"], "graded");
    EXPECT_NE(rows["gina"]["agreed"], "0");
    for (const std::string student : {"alice", "bob", "dave"}) {
      const std::string check =
          "python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
          "assert d[\"tests\"] and all(\"max_score\" in t for t in d[\"tests\"])' " +
          out + "/" + student + "/results.json";
      EXPECT_EQ(system(check.c_str()), 0) << student;
    }
  }
  // The compiler's first lines are the feedback of a failed build.
  EXPECT_NE(slurp(out + "/dave/feedback.txt").find("dave.c:1:"), std::string::npos);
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
  put(root_ + "/submissions/bob.c", slurp(kSolutions + "/correct.c"));
  r = judge(options() + " --class " + root_ + "/submissions --out " + out);
  EXPECT_NE(r.out.find("bob: graded, " + max + " of " + max), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("(" + std::to_string(rows.size() - 1) + " graded before)"),
            std::string::npos)
      << r.out;
  put(root_ + "/submissions/bob.c", slurp(kSolutions + "/no-precedence.c"));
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
  EXPECT_FALSE(slurp(root_ + "/merged/bob/feedback.txt").empty());
  // Shares without a seed of their own would judge other instances.
  r = judge("--shard 1/2 --class " + root_ + "/submissions --out " + root_ + "/unseeded");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--seed"), std::string::npos) << r.err;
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
  const std::string command =
      chromium +
      " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
      " --disable-background-networking --disable-component-update --disable-sync"
      " --user-data-dir=" +
      profile + " --dump-dom 'file://" + out + "/report.html?sort=-score' >" + dom + " 2>/dev/null";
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
  for (size_t i = 1; i < order.size(); ++i)
    EXPECT_GE(std::stod(rows[order[i - 1]]["score"]), std::stod(rows[order[i]]["score"]))
        << order[i];
  EXPECT_EQ(order[0], "alice");
  EXPECT_NE(d.find("<tr class=\"v-build-error\" data-student=\"dave\""), std::string::npos);
  EXPECT_NE(d.find("<tr class=\"v-crash\" data-student=\"carol\""), std::string::npos);
  EXPECT_NE(d.find("<th class=\"sortable sorted-down\" data-key=\"score\""), std::string::npos);
  EXPECT_NE(d.find("<tr data-group=\"precedence\">"), std::string::npos);
  EXPECT_NE(d.find("id=\"student-bob\""), std::string::npos);
  EXPECT_NE(d.find("<code class=\"replay\">" + kJudge + " "), std::string::npos);
  EXPECT_NE(d.find("without operator precedence"), std::string::npos);
  // Text as the programs wrote it, UTF-8 included.
  EXPECT_NE(d.find("fails on every input: Chybn\xc3\xbd vstup"), std::string::npos);
}

}  // namespace
