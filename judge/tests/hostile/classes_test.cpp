// Hostile classes: what students name, what their programs write and what
// comes back from the machines that graded a share. Each case has the
// outcome it must get: names that run nothing and take no file of the
// class's; no seed in anything a student sees and none in a command line;
// files of bounded size whatever a program writes; shares that are
// checked, not trusted. Nothing is left behind: every test works in a
// folder of its own and removes it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "../class_files.h"

namespace {

using namespace class_tests;

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// A quoted word for the shell, for the test's own commands.
std::string q(const std::string& word) {
  std::string s = "'";
  for (char c : word) s += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return s + "'";
}

int sh(const std::string& command) {
  const int s = system(command.c_str());
  return WIFEXITED(s) ? WEXITSTATUS(s) : -1;
}

// A folder of the test's own, removed at the end.
struct folder_t {
  std::string path;
  folder_t() {
    char d[] = "/tmp/judge-hostile-class-XXXXXX";
    if (!mkdtemp(d)) abort();
    path = d;
  }
  ~folder_t() {
    if (sh("rm -rf " + q(path)) != 0) ADD_FAILURE() << path;
  }
};

struct run_t {
  int status = -1;
  std::string out, err;
};

// The judge with `args`, started without a shell (the judge of the build,
// or `binary`), its output in files of `dir`.
run_t judge(const std::vector<std::string>& args, const std::string& dir,
            const std::string& binary = judge_path) {
  const std::string out = dir + "/judge.out", err = dir + "/judge.err";
  const pid_t pid = fork();
  if (pid == 0) {
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(o, 1);
    dup2(e, 2);
    std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
}

// The files below `dir` (find's words), one per line.
std::string files_below(const std::string& dir, const std::string& test = "") {
  FILE* p = popen(("find " + q(dir) + " " + test + " -print 2>/dev/null").c_str(), "r");
  std::string found;
  for (int c; p && (c = fgetc(p)) != EOF;) found += static_cast<char>(c);
  if (p) pclose(p);
  return found;
}

bool have_python() { return sh("command -v python3 >/dev/null 2>&1") == 0; }

}  // namespace

// Entry names made to break a shell, a spreadsheet, a page, a path or the
// class's own files: each student is graded in a folder of its own, the
// class's files stay the class's, every file reads back in its own
// syntax, and replay.sh runs nothing but the judge.
TEST(HostileClass, NamesAreNeitherCodeNorPaths) {
  folder_t top;
  const std::string s = top.path + "/sub", out = top.path + "/out";
  mkdir(s.c_str(), 0755);
  const std::string faulty = slurp(solutions_dir + "/no-precedence.c");
  const std::vector<std::string> files = {
      "new\nline.c",         "quo'te\"s.c", "$(touch PWNED).c",           "back`touch PWNED`.c",
      "semi;touch PWNED;.c", "x..y.c",      std::string(238, 'n') + ".c", "\xff\xfe\x1b[31m.c",
  };
  const std::vector<std::string> folders = {"-rf", "class.txt", "gradebook.csv", "report.html",
                                            "students"};
  for (const auto& f : files) put(s + "/" + f, faulty);
  for (const auto& f : folders) {
    mkdir((s + "/" + f).c_str(), 0755);
    put(s + "/" + f + "/main.c", faulty);
  }
  const std::vector<std::string> args = {"--per-group", "1", "--seed",  "7", "--budget", "5",
                                         "--jobs",      "2", "--class", s,   "--out",    out};
  run_t r = judge(args, top.path);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The class's own files are its own; every student has a folder.
  for (const char* own : {"/class.txt", "/gradebook.csv", "/report.html"}) {
    struct stat st;
    ASSERT_EQ(lstat((out + own).c_str(), &st), 0) << own;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << own;
  }
  std::vector<std::string> students = folders;
  for (const auto& f : files) students.push_back(f.substr(0, f.size() - 2));
  for (const auto& name : students) {
    const std::string home = out + "/students/" + name;
    EXPECT_TRUE(exists(home + "/record.txt")) << name;
    EXPECT_NE(slurp(home + "/feedback.txt").find("precedence"), std::string::npos) << name;
    // replay.sh runs the judge on the failure (status 1), nothing else.
    EXPECT_EQ(sh("cd " + q(top.path) + " && " + q(home + "/replay.sh") + " >/dev/null 2>&1"), 1)
        << name;
  }
  // One line per student on the console, the name escaped.
  EXPECT_NE(r.out.find("new\\nline: graded"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\\xff\\xfe\\x1b[31m: graded"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(files_below(top.path, "-name PWNED"), "");
  // Each file in its own syntax: the gradebook a row per student, JSON and
  // XML that their readers take, the page's data JSON.
  if (have_python()) {
    EXPECT_EQ(sh("python3 -c 'import csv,sys; rows=list(csv.reader(open(sys.argv[1], "
                 "newline=\"\", errors=\"replace\"))); sys.exit(len(rows) != int(sys.argv[2]) + 1 "
                 "or any(len(x) != len(rows[0]) for x in rows))' " +
                 q(out + "/gradebook.csv") + " " + std::to_string(students.size())),
              0);
    for (const auto& name : students) {
      const std::string home = out + "/students/" + name;
      EXPECT_EQ(sh("python3 -c 'import json,sys; json.load(open(sys.argv[1]))' " +
                   q(home + "/results.json")),
                0)
          << name;
      EXPECT_EQ(sh("python3 -c 'import sys, xml.dom.minidom as m; m.parse(sys.argv[1])' " +
                   q(home + "/junit.xml")),
                0)
          << name;
    }
    EXPECT_EQ(sh("python3 -c 'import json,re,sys; p=open(sys.argv[1]).read(); "
                 "d=json.loads(re.search(r\"id=.class-data.>(.*?)</script>\", p, re.S).group(1)); "
                 "sys.exit(len(d[\"students\"]) != int(sys.argv[2]))' " +
                 q(out + "/report.html") + " " + std::to_string(students.size())),
              0);
  }
  // Again: every student recorded, nothing to grade; then the shares merged
  // read every name back from the records and the class's list.
  r = judge(args, top.path);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("(" + std::to_string(students.size()) + " graded before)"),
            std::string::npos)
      << r.out;
  for (const char* k : {"1", "2"}) {
    std::vector<std::string> share = args;
    share.back() = top.path + "/share" + k;
    share.insert(share.begin(), {"--shard", std::string(k) + "/2"});
    EXPECT_EQ(judge(share, top.path).status, 0) << k;
  }
  r = judge({"--merge", top.path + "/share1", top.path + "/share2", "--out", top.path + "/merged"},
            top.path);
  EXPECT_EQ(r.status, 0) << r.err;
  // Every column up to the diagnosis, which a shrinker bound in time may
  // make another on a loaded machine.
  auto graded = [](const std::string& csv) {
    std::string t;
    std::istringstream in(csv);
    for (std::string line; std::getline(in, line);) {
      size_t end = 0;
      for (int field = 0; field < 16 && end != std::string::npos; ++field) {
        bool quoted = false;
        for (; end < line.size() && (quoted || line[end] != ','); ++end) quoted ^= line[end] == '"';
        end = end < line.size() ? end + 1 : std::string::npos;
      }
      t += line.substr(0, end) + "\n";
    }
    return t;
  };
  EXPECT_EQ(graded(slurp(top.path + "/merged/gradebook.csv")),
            graded(slurp(out + "/gradebook.csv")));
}

// The seed is the teacher's: in class.txt and the seed file alone. What a
// student sees (feedback.txt, results.json, junit.xml) names neither it nor
// the judge's options, and replays a failure by the instance itself; the
// teacher's files name the seed by its file. A share without a student
// merges all the same.
TEST(HostileClass, StudentsLearnNoSeed) {
  folder_t top;
  const std::string s = top.path + "/sub", out = top.path + "/out", seed = top.path + "/seed";
  mkdir(s.c_str(), 0755);
  put(s + "/bob.c", slurp(solutions_dir + "/no-precedence.c"));
  put(s + "/carl.c", slurp(solutions_dir + "/crash-on-size-mismatch.c"));
  // Made on the first run, kept for the next.
  const std::vector<std::string> args = {"--per-group", "2", "--seed-file", seed, "--budget", "5",
                                         "--jobs",      "2", "--class",     s,    "--out",    out};
  run_t r = judge(args, top.path);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.err.find("a new seed is in " + seed), std::string::npos) << r.err;
  struct stat st;
  ASSERT_EQ(stat(seed.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
  const std::string number = slurp(seed).substr(0, slurp(seed).find('\n'));
  ASSERT_GT(number.size(), 8u) << number;  // 64 random bits
  EXPECT_NE(slurp(out + "/class.txt").find("seed " + number + "\n"), std::string::npos);
  // Nowhere else: not on the console, not in the teacher's files, not in the students'.
  EXPECT_EQ((r.out + r.err).find(number), std::string::npos);
  std::istringstream found(files_below(out, "-type f"));
  for (std::string file; std::getline(found, file);) {
    if (file == out + "/class.txt") continue;
    EXPECT_EQ(slurp(file).find(number), std::string::npos) << file;
  }
  for (const char* name : {"bob", "carl"})
    for (const char* file : {"feedback.txt", "results.json", "junit.xml"}) {
      const std::string text = slurp(out + "/students/" + name + "/" + file);
      for (const std::string& word : {std::string("--seed"), seed, out, judge_path})
        EXPECT_EQ(text.find(word), std::string::npos) << name << "/" << file << ": " << word;
    }
  // The student's replay writes the shown instance to the program; the
  // teacher's names the class's file, from which it judges the same.
  const std::string feedback = slurp(out + "/students/bob/feedback.txt");
  const size_t at = feedback.find("replay:     printf '");
  ASSERT_NE(at, std::string::npos) << feedback;
  const std::string line = feedback.substr(at + 12, feedback.find('\n', at) - at - 12);
  EXPECT_EQ(line.substr(line.size() - 13), " | ./solution") << line;
  // Pasted in the student's folder, it gives what the teacher's record
  // holds of that run: its output and its error stream.
  sh("cd " + q(out + "/students/bob/build") + " && " + line + " >" + q(top.path + "/replayed.out") +
     " 2>" + q(top.path + "/replayed.err"));
  const std::string record = slurp(out + "/students/bob/record.txt");
  for (const char* stream : {"out", "err"}) {
    std::string got = slurp(top.path + "/replayed." + stream), escaped;
    for (char c : got) escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    EXPECT_NE(record.find("\nactual_" + std::string(stream) + " " + escaped + "\n"),
              std::string::npos)
        << line << "\n"
        << got << "\n"
        << record;
  }
  EXPECT_NE(
      slurp(out + "/students/bob/replay.sh").find("--seed-file " + out + "/class.txt --only "),
      std::string::npos);
  EXPECT_EQ(sh(q(out + "/students/bob/replay.sh") + " >/dev/null 2>&1"), 1);
  // Graded again from the same file: nothing to do.
  r = judge(args, top.path);
  EXPECT_NE(r.out.find("(2 graded before)"), std::string::npos) << r.out << r.err;
  // One student in two shares: one share is empty, and the merge takes it.
  unlink((s + "/carl.c").c_str());
  for (const char* k : {"1", "2"}) {
    std::vector<std::string> share = args;
    share.back() = top.path + "/share" + k;
    share.insert(share.begin(), {"--shard", std::string(k) + "/2"});
    r = judge(share, top.path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(exists(top.path + "/share" + k + "/class.txt")) << k;
    EXPECT_TRUE(exists(top.path + "/share" + k + "/gradebook.csv")) << k;
  }
  r = judge({"--merge", top.path + "/share1", top.path + "/share2", "--out", top.path + "/m"},
            top.path);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(slurp(top.path + "/m/gradebook.csv").find("\nbob,graded,96,"), std::string::npos);
}

// A program that reads the command lines of the machine's processes finds
// nothing of the judge's: the judge wipes its own once read. The probe
// finds its word in a process that does show it, so the test can fail.
TEST(HostileProgram, ReadsNoCommandLine) {
  folder_t top;
  // A judge of the test's own, which the runs' user of the user level cannot read.
  const std::string own = top.path + "/judge", probe = programs_dir + "/reads-command-lines";
  ASSERT_EQ(sh("cp " + q(judge_path) + " " + q(own)), 0);
  const std::string word = "judge-probe-word-" + std::to_string(getpid());
  std::vector<std::string> levels = {"none"};
  if (geteuid() == 0) levels.push_back("user");
  for (const auto& level : levels) {
    run_t r = judge({"--sandbox", level, "--count", "5", "--no-corpus", "--per-group", "0",
                     "--seed", "12345", "--", probe, word},
                    top.path, own);
    EXPECT_EQ(r.status, 0) << level << "\n" << r.out << r.err;
  }
  // A process that shows the word, seen before the judge starts.
  const pid_t shows = fork();
  if (shows == 0) {
    execl("/bin/sh", "sh", "-c", "sleep 60; :", word.c_str(), (char*)nullptr);
    _exit(127);
  }
  const std::string cmdline = "/proc/" + std::to_string(shows) + "/cmdline";
  while (slurp(cmdline).find(word) == std::string::npos) usleep(1000);
  run_t r = judge({"--sandbox", "none", "--count", "2", "--no-corpus", "--per-group", "0",
                   "--no-shrink", "--", probe, word},
                  top.path, own);
  kill(shows, SIGKILL);
  waitpid(shows, nullptr, 0);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("escaped: found its word"), std::string::npos) << r.out;
}

namespace {

// Replaces the first `what` in the file at `path` by `with`.
void edit(const std::string& path, const std::string& what, const std::string& with) {
  std::string text = slurp(path);
  const size_t at = text.find(what);
  ASSERT_NE(at, std::string::npos) << path << ": " << what;
  put(path, text.replace(at, what.size(), with));
}

}  // namespace

// What comes back from the machines that graded the shares is checked
// against the class, never copied: each forged share is refused with what
// failed, and no gradebook is written; what a share adds beside its
// records (a replay.sh, a link) is not taken.
TEST(HostileClass, SharesAreUntrusted) {
  folder_t top;
  const std::string s = top.path + "/sub", seed = top.path + "/seed";
  mkdir(s.c_str(), 0755);
  // Eight students, so that each share holds some.
  for (const char* name : {"ann", "ben", "cid", "dee", "eve", "fay", "gus", "hal"})
    put(s + "/" + name + ".c", slurp(solutions_dir + "/correct.c"));
  put(s + "/ivy.c", "int main( { return 0; }\n");
  for (const char* k : {"1", "2"}) {
    run_t r =
        judge({"--shard", std::string(k) + "/2", "--per-group", "1", "--seed-file", seed,
               "--budget", "5", "--jobs", "2", "--class", s, "--out", top.path + "/share" + k},
              top.path);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  // A student of each share, by the folders there.
  auto first_in = [&](const std::string& share) {
    std::string list = files_below(top.path + "/" + share + "/students", "-mindepth 1 -maxdepth 1");
    list = list.substr(0, list.find('\n'));
    return list.substr(list.rfind('/') + 1);
  };
  const std::string one = first_in("share1"), two = first_in("share2");
  ASSERT_FALSE(one.empty());
  ASSERT_FALSE(two.empty());
  const std::string r1 = "students/" + one + "/record.txt";
  const std::string secret = top.path + "/secret";
  put(secret, "the teacher's secret\n", 0600);
  struct forgery_t {
    const char* what;
    std::function<void(const std::string& d)> forge;  // d: the copied shares' folder
    const char* refused;                              // a part of the error; null: merged
  };
  const forgery_t forgeries[] = {
      {"a score above the maximum",
       [&](const std::string& d) { edit(d + "/share1/" + r1, "score 100\n", "score 1000\n"); },
       "a score of 1000 of 100"},
      {"points without the groups",
       [&](const std::string& d) { edit(d + "/share1/" + r1, "\npassed 1\n", "\npassed 0\n"); },
       "points that do not follow"},
      {"counts that do not add up",
       [&](const std::string& d) { edit(d + "/share1/" + r1, "\nagreed ", "\nagreed 1"); },
       "counts that do not add up"},
      {"a student who is not in the class",
       [&](const std::string& d) {
         ASSERT_EQ(sh("cp -R " + q(d + "/share1/students/" + one) + " " +
                      q(d + "/share1/students/mallory")),
                   0);
         edit(d + "/share1/students/mallory/record.txt", "student " + one, "student mallory");
       },
       "mallory: not a student of the class"},
      {"a student missing",
       [&](const std::string& d) { ASSERT_EQ(sh("rm -r " + q(d + "/share2/students/" + two)), 0); },
       "has no record"},
      {"a student of the other share",
       [&](const std::string& d) {
         ASSERT_EQ(sh("mv " + q(d + "/share2/students/" + two) + " " + q(d + "/share1/students/")),
                   0);
       },
       "a student of another share"},
      {"a record of another key",
       [&](const std::string& d) { edit(d + "/share1/" + r1, "\nkey ", "\nkey 0"); },
       "graded with another key"},
      {"a class.txt of other settings",
       [&](const std::string& d) { edit(d + "/share2/class.txt", "\nkey ", "\nkey 0"); },
       "graded with other settings"},
      {"a student's folder that is a link",
       [&](const std::string& d) {
         ASSERT_EQ(sh("mv " + q(d + "/share1/students/" + one) + " " + q(d + "/elsewhere") +
                      " && ln -s " + q(d + "/elsewhere") + " " + q(d + "/share1/students/" + one)),
                   0);
       },
       "not a folder"},
      {"a record that is a link",
       [&](const std::string& d) {
         ASSERT_EQ(sh("mv " + q(d + "/share1/" + r1) + " " + q(d + "/r") + " && ln -s " +
                      q(d + "/r") + " " + q(d + "/share1/" + r1)),
                   0);
       },
       "a link"},
      {"a replay.sh and a feedback.txt of the share's own",
       [&](const std::string& d) {
         put(d + "/share1/students/" + one + "/replay.sh", "#!/bin/sh\ntouch PWNED\n", 0755);
         unlink((d + "/share1/students/" + one + "/feedback.txt").c_str());
         ASSERT_EQ(
             symlink(secret.c_str(), (d + "/share1/students/" + one + "/feedback.txt").c_str()), 0);
       },
       nullptr},
  };
  for (const auto& f : forgeries) {
    const std::string d = top.path + "/forged";
    ASSERT_EQ(sh("rm -rf " + q(d) + " && mkdir " + q(d) + " && cp -R " + q(top.path + "/share1") +
                 " " + q(top.path + "/share2") + " " + q(d)),
              0);
    f.forge(d);
    run_t r = judge({"--merge", d + "/share1", d + "/share2", "--out", d + "/merged"}, top.path);
    if (f.refused) {
      EXPECT_EQ(r.status, 2) << f.what << "\n" << r.out;
      EXPECT_NE(r.err.find(f.refused), std::string::npos) << f.what << ": " << r.err;
      EXPECT_FALSE(exists(d + "/merged/gradebook.csv")) << f.what;
    } else {
      ASSERT_EQ(r.status, 0) << f.what << "\n" << r.err;
      const std::string home = d + "/merged/students/" + one;
      EXPECT_FALSE(exists(home + "/replay.sh")) << f.what;
      struct stat st;
      ASSERT_EQ(lstat((home + "/feedback.txt").c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode)) << f.what;
      EXPECT_EQ(slurp(home + "/feedback.txt").find("secret"), std::string::npos);
      EXPECT_NE(slurp(home + "/feedback.txt").find("score 100 of 100"), std::string::npos);
      EXPECT_EQ(files_below(top.path, "-name PWNED"), "");
      EXPECT_NE(slurp(d + "/merged/gradebook.csv").find("\nivy,build-error,0,"), std::string::npos);
    }
  }
}

// Programs that write 15 MB on each stream on every run, graded with the
// whole outputs shown: one whose runs differ (its failures shown group by
// group), one that writes the same on every run without a newline (it
// fails on every input, its standard error shown). Every file of the
// students' stays under the bound docs/class.md states, the gradebook's
// cells and the console lines carry an excerpt.
TEST(HostileProgram, FloodsStayOutOfTheFiles) {
  folder_t top;
  const std::string s = top.path + "/sub", out = top.path + "/out";
  mkdir(s.c_str(), 0755);
  ASSERT_EQ(sh("cp " + q(programs_dir + "/echoes-then-floods") + " " + q(s + "/flo")), 0);
  ASSERT_EQ(sh("cp " + q(programs_dir + "/floods-both-streams") + " " + q(s + "/alike")), 0);
  run_t r = judge({"--per-group", "1", "--seed", "3", "--output-limit", "64", "--reveal", "full",
                   "--budget", "20", "--jobs", "2", "--class", s, "--out", out},
                  top.path);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::pair<std::string, size_t> bounds[] = {
      {"/record.txt", 1 << 20},
      {"/feedback.txt", 200 << 10},
      {"/results.json", 1 << 20},
      {"/junit.xml", 1 << 20},
  };
  for (const char* student : {"flo", "alike"}) {
    const std::string home = out + "/students/" + student;
    EXPECT_NE(slurp(home + "/record.txt").find("bytes cut ...]"), std::string::npos) << student;
    for (const auto& [file, most] : bounds) {
      struct stat st;
      ASSERT_EQ(stat((home + file).c_str(), &st), 0) << student << file;
      EXPECT_LE(static_cast<size_t>(st.st_size), most) << student << file;
    }
  }
  EXPECT_NE(slurp(out + "/students/alike/feedback.txt").find("fails on every input"),
            std::string::npos);
  struct stat page;
  ASSERT_EQ(stat((out + "/report.html").c_str(), &page), 0);
  EXPECT_LE(static_cast<size_t>(page.st_size), size_t{2} << 20);
  EXPECT_LT(slurp(out + "/gradebook.csv").size(), 3000u);
  EXPECT_LT(r.out.size(), 4000u) << r.out.size();
}
