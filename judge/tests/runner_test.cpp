// The runner, through a worker, with and without the sandbox: what each run
// starts with, the limits, and that nothing a run starts or writes stays.
// The program under test is the shell, given a script.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>

#include "running/helper.h"
#include "running/program_path.h"
#include "running/worker.h"
#include "sleeping.h"

namespace {

// The sandbox of the judge's runs, where bwrap is installed; false when it is not.
bool in_sandbox(worker_setup_t& s) {
  s.sandbox.kind = sandbox_kind_t::bwrap;
  s.sandbox.bwrap = find_in_path("bwrap", getenv("PATH"));
  s.sandbox.place_bytes = 64 << 20;
  return !s.sandbox.bwrap.empty();
}

class Runner : public testing::TestWithParam<sandbox_kind_t> {
 protected:
  // A worker that runs `sh -c SCRIPT`; skips the test when bwrap is wanted but cannot start.
  std::unique_ptr<worker_t> shell(const std::string& script, limits_t limits = limits_t{}) {
    worker_setup_t s;
    s.program = "/bin/sh";
    s.argv = {"sh", "-c", script};
    s.limits = limits;
    s.tmp_dir = "/tmp";
    if (GetParam() == sandbox_kind_t::bwrap && !in_sandbox(s)) return nullptr;
    if (GetParam() == sandbox_kind_t::user) {
      if (geteuid() != 0) return nullptr;  // only root gives runs a user of their own
      s.sandbox.kind = sandbox_kind_t::user;
    }
    auto w = std::make_unique<worker_t>(s);
    std::string error;
    if (!w->start(error)) {
      if (GetParam() == sandbox_kind_t::bwrap) return nullptr;
      ADD_FAILURE() << error;
    }
    return w;
  }

  run_t run(worker_t& w, const std::string& input) {
    run_t r;
    std::string error;
    EXPECT_TRUE(w.run(input, r, error)) << error;
    return r;
  }
};

#define WORKER(w, ...)         \
  auto w = shell(__VA_ARGS__); \
  if (!w) GTEST_SKIP() << "bwrap is not installed or cannot start, or the judge is not root"

}  // namespace

TEST_P(Runner, FreshEmptyDirectoryPerRun) {
  WORKER(w, "ls -A; mkdir -p left/behind; chmod 0 left; [ \"$HOME\" = \"$PWD\" ] && pwd >&2");
  run_t a = run(*w, ""), b = run(*w, "");
  EXPECT_EQ(a.outcome.out, "");
  EXPECT_EQ(b.outcome.out, "");  // nothing of the run before
  ASSERT_FALSE(b.outcome.err.empty());
  const std::string dir = b.outcome.err.substr(0, b.outcome.err.size() - 1);
  w->stop();
  struct stat st;
  if (GetParam() != sandbox_kind_t::bwrap) {  // a host folder, gone with the runner
    EXPECT_NE(stat(dir.c_str(), &st), 0) << dir;
  }
}

TEST_P(Runner, StandardStreamsOnly) {
  // The shell's own look (a test of its own, no directory open): which
  // descriptors it has.
  WORKER(w,
         "cat; n=0; while [ $n -lt 256 ]; do [ -e /proc/self/fd/$n ] && echo $n; n=$((n+1)); "
         "done; echo err >&2; exit 3");
  run_t r = run(*w, "A=[1]\n\nA\n");
  EXPECT_EQ(r.outcome.out, "A=[1]\n\nA\n0\n1\n2\n");
  EXPECT_EQ(r.outcome.err, "err\n");
  EXPECT_EQ(r.outcome.status, 3);
  EXPECT_TRUE(r.started);
}

TEST_P(Runner, InputCannotBeChanged) {
  WORKER(w, "{ echo changed >&0; } 2>/dev/null && echo wrote || echo refused; cat");
  EXPECT_EQ(run(*w, "abc").outcome.out, "refused\nabc");
}

TEST_P(Runner, RunsGoFirstWhenMemoryRunsOut) {
  // Every process of every run, the program's children too.
  WORKER(w, "cat /proc/self/oom_score_adj; sh -c 'cat /proc/self/oom_score_adj'");
  for (int i = 0; i < 2; ++i) EXPECT_EQ(run(*w, "").outcome.out, "1000\n1000\n");
}

TEST_P(Runner, TimeLimit) {
  limits_t l;
  l.time_seconds = 0.3;
  WORKER(w, "sleep 5", l);
  run_t r = run(*w, "");
  EXPECT_TRUE(r.time_exceeded);
  EXPECT_EQ(r.outcome.signal, SIGKILL);  // ended by the wall-time limit, not by its own end
  l.time_seconds = 1;
  WORKER(busy, "while :; do :; done", l);
  EXPECT_TRUE(run(*busy, "").time_exceeded);
}

TEST_P(Runner, OutputLimit) {
  limits_t l;
  l.output_bytes = 1 << 20;
  WORKER(w, "yes", l);
  run_t r = run(*w, "");
  EXPECT_TRUE(r.output_exceeded);
  EXPECT_EQ(r.outcome.out.size() + r.outcome.err.size(), size_t{1} << 20);
  // The file-size limit stops a file in the working directory at the same size.
  WORKER(f, "head -c 2000000 /dev/zero > big; echo $?; wc -c < big", l);
  EXPECT_EQ(run(*f, "").outcome.out, std::to_string(128 + SIGXFSZ) + "\n1048576\n");
}

TEST_P(Runner, NothingThatARunStartedSurvives) {
  // A duration of this test's own, to find its sleepers by.
  const std::string t = "31." + std::to_string(getpid());
  WORKER(w, "sleep " + t + " & setsid sleep " + t + " & (sleep " + t + " &) ; echo started");
  EXPECT_EQ(run(*w, "").outcome.out, "started\n");
  EXPECT_EQ(sleeping(t), 0);
  // The same when the run is stopped at the time limit.
  limits_t l;
  l.time_seconds = 0.3;
  WORKER(s, "setsid sleep " + t + " & sleep " + t, l);
  EXPECT_TRUE(run(*s, "").time_exceeded);
  EXPECT_EQ(sleeping(t), 0);
}

// The system-call filter: each denied call fails with EPERM and the
// interpreter that tried it goes on; asking for the personality is allowed.
TEST_P(Runner, DeniedCallsFailWithEperm) {
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3";
  WORKER(w, R"(/usr/bin/python3 - <<'EOF'
import ctypes, platform
libc = ctypes.CDLL(None, use_errno=True)
numbers = {
    "x86_64": dict(keyctl=250, add_key=248, ptrace=101, unshare=272, personality=135, bpf=321,
                   mount=165, setns=308),
    "aarch64": dict(keyctl=219, add_key=217, ptrace=117, unshare=97, personality=92, bpf=280,
                    mount=40, setns=268),
}[platform.machine()]
def call(name, *args):
    ctypes.set_errno(0)
    r = libc.syscall(numbers[name], *[ctypes.c_long(a) for a in args])
    return "EPERM" if r == -1 and ctypes.get_errno() == 1 else "allowed"
print("keyctl", call("keyctl", 0, -3, 0))
print("add_key", call("add_key", 0, 0, 0, 0, -3))
print("ptrace", call("ptrace", 0, 0, 0, 0))
print("unshare user", call("unshare", 0x10000000))
print("personality no-randomise", call("personality", 0x0040000))
print("personality asked", call("personality", 0xffffffff))
print("bpf", call("bpf", 0, 0, 0))
print("mount", call("mount", 0, 0, 0, 0, 0))
print("setns", call("setns", -1, 0))
EOF)");
  EXPECT_EQ(run(*w, "").outcome.out,
            "keyctl EPERM\nadd_key EPERM\nptrace EPERM\nunshare user EPERM\n"
            "personality no-randomise EPERM\npersonality asked allowed\nbpf EPERM\nmount EPERM\n"
            "setns EPERM\n");
}

TEST_P(Runner, ProgramThatCannotStart) {
  char dir[] = "/tmp/judge-runner-test-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  const std::string garbage = std::string(dir) + "/garbage";
  { std::ofstream(garbage) << "not a program\x01\x02"; }
  chmod(garbage.c_str(), 0755);
  worker_setup_t s;
  s.program = garbage;
  s.argv = {garbage};
  s.tmp_dir = "/tmp";
  if (GetParam() == sandbox_kind_t::bwrap && !in_sandbox(s)) GTEST_SKIP();
  if (GetParam() == sandbox_kind_t::user && geteuid() != 0) GTEST_SKIP();
  if (GetParam() == sandbox_kind_t::user) s.sandbox.kind = sandbox_kind_t::user;
  worker_t w(s);
  std::string error;
  if (!w.start(error)) {
    unlink(garbage.c_str());
    rmdir(dir);
    if (GetParam() == sandbox_kind_t::bwrap) GTEST_SKIP() << error;
    FAIL() << error;
  }
  run_t r = run(w, "");
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.start_errno, ENOEXEC);
  unlink(garbage.c_str());
  rmdir(dir);
}

TEST(RunnerSandbox, WritesStayInside) {
  // Every place a run could write to outside its directory.
  const std::string probe = "judge-runner-test-probe";
  worker_setup_t s;
  s.program = "/bin/sh";
  std::string home = getenv("HOME") ? getenv("HOME") : "/root";
  s.argv = {"sh", "-c",
            "for d in /tmp .. ../.. / " + home + " /dev/shm; do echo x > $d/" + probe +
                " 2>/dev/null && echo $d; done; true"};
  if (!in_sandbox(s)) GTEST_SKIP() << "bwrap is not installed";
  worker_t w(s);
  std::string error;
  if (!w.start(error)) GTEST_SKIP() << error;
  run_t r;
  ASSERT_TRUE(w.run("", r, error)) << error;
  // Inside the sandbox only /tmp and /dev/shm take the file (and the
  // working directory, not tried here); it is gone with the run.
  EXPECT_EQ(r.outcome.out, "/tmp\n/dev/shm\n");
  ASSERT_TRUE(w.run("", r, error));
  w.stop();
  for (const std::string& d :
       {std::string("/tmp"), std::string("/"), home, std::string("/dev/shm")}) {
    struct stat st;
    EXPECT_NE(stat((d + "/" + probe).c_str(), &st), 0) << d;
  }
}

// As root in the sandbox each run has a PID namespace of its own, and in
// /proc it sees the processes of its own user alone: neither the runner
// nor the sandbox's first process, whose files are root's.
TEST(RunnerSandbox, ProcShowsTheRunsOwnProcessesAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "a PID namespace per run needs a root judge";
  worker_setup_t s;
  s.program = "/bin/sh";
  s.argv = {"sh", "-c",
            "echo $$; for p in /proc/[0-9]*; do [ \"$(stat -c %u $p)\" = \"$(id -u)\" ] || "
            "echo other ${p#/proc/}; done; [ -e /proc/1 ] && echo 1 shows; echo done"};
  if (!in_sandbox(s)) GTEST_SKIP() << "bwrap is not installed";
  worker_t w(s);
  std::string error;
  if (!w.start(error)) GTEST_SKIP() << error;
  for (int i = 0; i < 2; ++i) {
    run_t r;
    ASSERT_TRUE(w.run("", r, error)) << error;
    // The program's number in its namespace, the same in every run.
    EXPECT_EQ(r.outcome.out, "2\ndone\n") << r.outcome.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Sandbox, Runner,
                         testing::Values(sandbox_kind_t::none, sandbox_kind_t::bwrap,
                                         sandbox_kind_t::user),
                         [](const testing::TestParamInfo<sandbox_kind_t>& i) {
                           return std::string(sandbox_name(i.param));
                         });
