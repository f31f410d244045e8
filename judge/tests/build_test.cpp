// What a submission's files make the judge build and run, and a build run
// in a folder: its output, its status, its time limit, the program it made.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "running/build.h"
#include "running/cgroup.h"
#include "running/program_path.h"
#include "sleeping.h"

namespace {

std::string folder_with(const std::vector<std::pair<std::string, mode_t>>& files) {
  char d[] = "/tmp/judge-build-XXXXXX";
  if (!mkdtemp(d)) abort();
  for (const auto& f : files) {
    const std::string path = std::string(d) + "/" + f.first;
    std::ofstream(path) << "x\n";
    chmod(path.c_str(), f.second);
  }
  return d;
}

void remove_folder(const std::string& d) {
  if (system(("rm -rf '" + d + "'").c_str()) != 0) ADD_FAILURE() << d;
}

std::string joined(const std::vector<std::string>& words) {
  std::string s;
  for (const auto& w : words) s += (s.empty() ? "" : " ") + w;
  return s;
}

}  // namespace

TEST(Build, Guess) {
  struct row {
    std::vector<std::pair<std::string, mode_t>> files;
    const char* build;    // "" for nothing to build
    const char* program;  // relative to the folder, "" for none
    const char* not_runnable;
  };
  const row rows[] = {
      {{{"Makefile", 0644}, {"main.c", 0644}}, "make", "", ""},
      {{{"b.c", 0644}, {"a.c", 0644}}, "cc -O2 -Wall -o solution ./a.c ./b.c -lm", "solution", ""},
      {{{"main.cpp", 0644}, {"util.cc", 0644}},
       "c++ -O2 -Wall -o solution ./main.cpp ./util.cc -lm",
       "solution",
       ""},
      {{{"sol", 0755}}, "", "sol", ""},
      {{{"notes.txt", 0644}, {"sol", 0755}}, "", "sol", ""},
      {{{"sol", 0644}}, "", "", "sol is not executable"},
      {{{"Main.java", 0644}}, "", "", "Main.java is a Java source"},
      {{}, "", "", "nothing to run"},
  };
  for (const auto& r : rows) {
    const std::string d = folder_with(r.files);
    build_plan_t p = guess_build(d, "", "", "");
    EXPECT_EQ(joined(p.build), r.build) << r.build;
    EXPECT_EQ(p.program, *r.program ? d + "/" + r.program : "") << r.build;
    EXPECT_EQ(p.find_made_program, std::string(r.build) == "make");
    EXPECT_NE(p.not_runnable.find(r.not_runnable), std::string::npos) << p.not_runnable;
    EXPECT_EQ(p.not_runnable.empty(), !*r.not_runnable);
    remove_folder(d);
  }
  // Python: the interpreter with the file, main.py first.
  const std::string d = folder_with({{"helper.py", 0644}, {"main.py", 0644}});
  build_plan_t p = guess_build(d, "", "", "");
  EXPECT_TRUE(p.build.empty());
  EXPECT_NE(p.program.find("python3"), std::string::npos) << p.program;
  EXPECT_EQ(p.args, std::vector<std::string>{d + "/main.py"});
  // The templates replace the guess.
  p = guess_build(d, d + "/main.py", "gcc -o {dir}/prog x.c", "{dir}/prog --fast {file}");
  EXPECT_EQ(p.build, (std::vector<std::string>{"sh", "-c", "gcc -o " + d + "/prog x.c"}));
  EXPECT_EQ(p.program, d + "/prog");
  EXPECT_EQ(p.args, (std::vector<std::string>{"--fast", d + "/main.py"}));
  EXPECT_FALSE(p.find_made_program);
  remove_folder(d);
}

// The sandboxes of builds to try here: none, and as a user of its own
// where the judge is root.
std::vector<sandbox_setup_t> plain_and_user() {
  std::vector<sandbox_setup_t> v(1);
  if (geteuid() == 0) {
    v.emplace_back();
    v.back().kind = sandbox_kind_t::user;
    v.back().build_uid = 2147483646;
  }
  return v;
}

TEST(Build, RunsInTheFolderWithLimits) {
  for (const auto& sandbox : plain_and_user()) {
    // As a user of its own the build works in a copy: what it made comes back.
    const std::string d = folder_with({{"kept", 0644}});
    const executables_t before = executable_files(d);
    build_result_t b = run_build(sandbox, d,
                                 {"sh", "-c",
                                  "echo made; [ -w kept ] && printf '#!/bin/sh\\n' > prog; "
                                  "chmod +x prog; mkdir -p sub && : > sub/made"},
                                 10, 1024);
    EXPECT_TRUE(b.ok) << b.output;
    EXPECT_EQ(b.output, "made\n");
    EXPECT_EQ(made_program(d, before), d + "/prog") << sandbox_name(sandbox.kind);
    EXPECT_EQ(made_program(d, executable_files(d)), "");  // nothing new since
    struct stat st;
    EXPECT_EQ(stat((d + "/sub/made").c_str(), &st), 0) << sandbox_name(sandbox.kind);
    remove_folder(d);
  }
  const std::string d = folder_with({});
  sandbox_setup_t none;
  build_result_t b = run_build(none, d, {"sh", "-c", "echo broken >&2; exit 3"}, 10, 1024);
  EXPECT_FALSE(b.ok);
  EXPECT_EQ(b.status, 3);
  EXPECT_EQ(b.output, "broken\n");
  b = run_build(none, d, {"sh", "-c", "yes"}, 0.5, 100);
  EXPECT_TRUE(b.timed_out);
  EXPECT_EQ(b.output.size(), 100u);
  b = run_build(none, d, {"no-such-compiler-here"}, 10, 1024);
  EXPECT_FALSE(b.ok);
  EXPECT_EQ(b.status, 127);
  remove_folder(d);
}

// A build over a limit is ended, fails and says which limit on the first
// line of its output; nothing it started survives it. The memory and
// process limits need a control group of the judge's; each row runs
// without the sandbox and inside it where bwrap is installed.
TEST(Build, OverALimitIsEndedAndSaysWhich) {
  cgroup_t probe;
  std::string why_not;
  const bool grouped = cgroup_create(1 << 20, 1, 0, 0, probe, why_not);
  cgroup_remove(probe);
  const std::string marker = "123." + std::to_string(getpid());
  struct row {
    std::string script;
    const char* says;  // on the first line; "" for a build that ends well
    bool needs_group;
    bool as_own_user = false;  // a limit only a build in a copy of its folder has
  };
  const row rows[] = {
      {"head -c 300M /dev/zero > big", "a file it wrote reached the limit of 256 MB", false},
      {"head -c 2600M /dev/zero | tail -n 1 > /dev/null", "its memory reached the limit of 2048 MB",
       true},
      {"for i in $(seq 100); do sleep 1 & done; wait",
       "it was refused a process beyond the limit of 64 processes", true},
      {"setsid sleep " + marker + " & echo started", "", true},
      // As a user of its own, in a copy of the folder: no more than 256 MB comes back.
      {"head -c 150M /dev/zero > a; head -c 150M /dev/zero > b",
       "its folder reached the limit of 256 MB", false, true},
  };
  std::vector<sandbox_setup_t> sandboxes = plain_and_user();
  sandbox_setup_t bwrap;
  bwrap.kind = sandbox_kind_t::bwrap;
  bwrap.bwrap = find_in_path("bwrap", getenv("PATH"));
  bwrap.place_bytes = 64 << 20;
  if (!bwrap.bwrap.empty()) sandboxes.push_back(bwrap);
  for (const auto& sandbox : sandboxes) {
    for (const auto& r : rows) {
      if (r.needs_group && !grouped) continue;
      if (r.as_own_user && sandbox.kind != sandbox_kind_t::user) continue;
      const std::string d = folder_with({});
      build_result_t b = run_build(sandbox, d, {"sh", "-c", r.script}, 120, 1 << 16);
      const std::string first = b.output.substr(0, b.output.find('\n'));
      if (*r.says) {
        EXPECT_FALSE(b.ok) << r.script;
        EXPECT_NE(first.find(r.says), std::string::npos) << r.script << "\n" << b.output;
        EXPECT_EQ(first.rfind("the build was ended: ", 0), 0u) << b.output;
      } else {
        EXPECT_TRUE(b.ok) << r.script << "\n" << b.output;
      }
      EXPECT_EQ(sleeping(marker), 0) << r.script << ": a process of the build survived";
      if (sandbox.kind == sandbox_kind_t::user) {
        struct stat st;
        EXPECT_NE(stat((d + "/a").c_str(), &st), 0) << "what was over the cap came back";
      }
      remove_folder(d);
    }
  }
}

// A link in the folder to a file outside it is not run: the runs would see
// the file it leads to (the reference, a grader's file).
TEST(Build, WhatLeadsOutOfTheFolderIsRefused) {
  const std::string d = folder_with({{"solution", 0755}, {"main.py", 0644}});
  const std::string outside = folder_with({{"answers", 0644}});
  ASSERT_EQ(symlink((outside + "/answers").c_str(), (d + "/link.py").c_str()), 0);
  ASSERT_EQ(symlink("/bin/true", (d + "/prog").c_str()), 0);
  build_plan_t p;
  p.program = d + "/solution";
  p.args = {d + "/main.py", "text", "/usr/bin/env"};
  EXPECT_EQ(leaves_folder(p, d), "");
  p.args.push_back(d + "/link.py");
  EXPECT_EQ(leaves_folder(p, d), d + "/link.py");
  p.args.pop_back();
  p.program = d + "/prog";
  EXPECT_EQ(leaves_folder(p, d), d + "/prog");
  p.program = "/usr/bin/python3";  // the system's interpreter is not the folder's
  EXPECT_EQ(leaves_folder(p, d), "");
  remove_folder(d);
  remove_folder(outside);
}
