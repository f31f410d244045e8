// What a run sees: where the program and the files its arguments name are
// placed, which copies of the reference and the judge are masked, and that
// the sandbox binds nothing of the host beyond the runtime trees, the files
// placed and the directories the grader named.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "running/program_path.h"
#include "running/sandbox.h"

namespace {

struct temp_tree {
  std::string dir;
  temp_tree() {
    char d[] = "/tmp/judge-sandbox-test-XXXXXX";
    if (!mkdtemp(d)) abort();
    dir = real_path(d);
  }
  ~temp_tree() {
    if (system(("rm -rf '" + dir + "'").c_str()) != 0) ADD_FAILURE();
  }
  std::string file(const std::string& name, mode_t mode = 0755) {
    const std::string p = dir + "/" + name;
    std::ofstream(p) << "#!/bin/sh\n";
    chmod(p.c_str(), mode);
    return p;
  }
};

// The current directory for one test.
struct in_directory {
  std::string old;
  explicit in_directory(const std::string& d) : old(real_path(".")) {
    if (chdir(d.c_str()) != 0) ADD_FAILURE() << d;
  }
  ~in_directory() {
    if (chdir(old.c_str()) != 0) ADD_FAILURE() << old;
  }
};

}  // namespace

TEST(Sandbox, WithoutSandboxOnlyRelativeFilesChange) {
  temp_tree t;
  const std::string prog = t.file("a.out"), script = t.file("sol.py", 0644);
  in_directory here(t.dir);
  sandbox_setup_t s;
  placed_program_t p =
      place_program(s, prog, "./a.out", {"sol.py", "--flag", script, "no-such-file"});
  EXPECT_EQ(p.program, prog);
  EXPECT_EQ(p.argv,
            (std::vector<std::string>{"./a.out", script, "--flag", script, "no-such-file"}));
  EXPECT_TRUE(s.files.empty());
}

TEST(Sandbox, ProgramAndFilesUnderProgram) {
  temp_tree t;
  const std::string prog = t.file("a.out"), script = t.file("sol.py", 0644);
  ASSERT_EQ(mkdir((t.dir + "/other").c_str(), 0755), 0);
  const std::string same_name = t.file("other/sol.py", 0644);
  in_directory here(t.dir);
  sandbox_setup_t s;
  s.kind = sandbox_kind_t::bwrap;
  placed_program_t p =
      place_program(s, prog, "./a.out", {"sol.py", same_name, "text", "/usr/bin/env"});
  EXPECT_EQ(p.program, "/program/a.out");
  ASSERT_EQ(p.argv.size(), 5u);
  EXPECT_EQ(p.argv[0], "/program/a.out");  // a path shows where the program is in the view
  EXPECT_EQ(p.argv[1], "/program/sol.py");
  EXPECT_NE(p.argv[2], p.argv[1]);  // two files of one name stay two
  EXPECT_EQ(p.argv[2].rfind("/program/", 0), 0u);
  EXPECT_EQ(p.argv[3], "text");
  EXPECT_EQ(p.argv[4], real_path("/usr/bin/env"));  // shown at its own path
  // A name found on PATH keeps its name.
  sandbox_setup_t s2;
  s2.kind = sandbox_kind_t::bwrap;
  EXPECT_EQ(place_program(s2, real_path("/bin/sh"), "sh", {}).argv[0], "sh");
}

TEST(Sandbox, CopiesOfTheReferenceAndJudgeAreMasked) {
  temp_tree t;
  ASSERT_EQ(mkdir((t.dir + "/bin").c_str(), 0755), 0);
  const std::string ref = t.file("bin/tamrilo8-hw12k-genref"),
                    judge = t.file("tamrilo8-hw12k-judge");
  const std::string other = t.file("bin/other-tool");
  sandbox_setup_t s;
  s.kind = sandbox_kind_t::bwrap;
  s.bind_dirs = {t.dir};
  place_program(s, real_path("/bin/sh"), "sh", {});
  auto masked = [&](const std::string& p) {
    return std::find(s.masked.begin(), s.masked.end(), p) != s.masked.end();
  };
  EXPECT_TRUE(masked(ref));
  EXPECT_TRUE(masked(judge));
  EXPECT_FALSE(masked(other));
  // Judged itself, a masked copy is placed under /program instead.
  EXPECT_EQ(place_program(s, ref, ref, {}).program, "/program/tamrilo8-hw12k-genref");
}

TEST(Sandbox, BindsNothingElseOfTheHost) {
  temp_tree t;
  const std::string prog = t.file("a.out");
  sandbox_setup_t s;
  s.kind = sandbox_kind_t::bwrap;
  s.bwrap = "bwrap";
  s.place_bytes = 1 << 20;
  s.bind_dirs = {t.dir + "/bound"};
  place_program(s, prog, prog, {});
  std::vector<int> fds;
  const std::vector<std::string> c = sandbox_command(s, 7, fds);
  const std::vector<std::string> allowed = {"/usr",
                                            "/bin",
                                            "/sbin",
                                            "/lib",
                                            "/etc/",
                                            "/proc/sys",
                                            "/proc/sysrq-trigger",
                                            "/dev/null",
                                            "/dev/zero",
                                            "/dev/full",
                                            "/dev/random",
                                            "/dev/urandom",
                                            prog,
                                            t.dir + "/bound"};
  for (size_t i = 0; i + 2 < c.size(); ++i) {
    if (c[i] != "--ro-bind" && c[i] != "--dev-bind" && c[i] != "--bind") continue;
    bool ok = false;
    for (const auto& a : allowed) ok = ok || c[i + 1].rfind(a, 0) == 0;
    EXPECT_TRUE(ok) << "binds " << c[i + 1];
    EXPECT_NE(c[i], "--bind") << "binds writable " << c[i + 1];
  }
  // The runner starts from the descriptor given, at a path that names nothing.
  EXPECT_EQ(c.back(), "/init");
  EXPECT_NE(std::find(c.begin(), c.end(), "--ro-bind-data"), c.end());
}
