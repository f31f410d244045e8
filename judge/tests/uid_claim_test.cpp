// The runs' user numbers: no two holders at once, in one process or two,
// and a number is free again once released (or its holder has ended); a
// number that a process uses is not taken, although its lock is free; of
// claimers that share no locks, no two take one number.
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "running/uid_claim.h"

TEST(UidClaim, OneHolderAtATime) {
  if (geteuid() != 0) GTEST_SKIP() << "the locks are root's";
  const uint32_t base = 2147480000u;  // away from the numbers the other tests use
  uid_claim_t a = claim_run_uid(base), b = claim_run_uid(base);
  EXPECT_EQ(a.uid, base);
  EXPECT_EQ(b.uid, base - 1);
  // Another process sees both held, and takes the next.
  const pid_t pid = fork();
  if (pid == 0) {
    uid_claim_t c = claim_run_uid(base);
    _exit(c.uid == base - 2 ? 0 : 1);
  }
  int status = -1;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  release_run_uid(a);
  EXPECT_EQ(a.uid, 0u);
  uid_claim_t again = claim_run_uid(base);
  EXPECT_EQ(again.uid, base);  // released: free again
  // The ended child's lock went with it, and its holder follows.
  while (uid_in_use(base - 2, -1)) usleep(1000);
  uid_claim_t after_child = claim_run_uid(base);
  EXPECT_EQ(after_child.uid, base - 2);
  for (uid_claim_t* c : {&b, &again, &after_child}) release_run_uid(*c);
}

// A claim shows in the process table: a judge that does not share the lock
// folder (another container, a fake machine) sees the number as used, and
// skips a number that some process has although no lock holds it.
TEST(UidClaim, SeenByJudgesThatShareOnlyTheProcesses) {
  if (geteuid() != 0) GTEST_SKIP() << "the locks are root's";
  const uint32_t base = 2147479000u;
  uid_claim_t a = claim_run_uid(base);
  ASSERT_EQ(a.uid, base);
  EXPECT_TRUE(uid_in_use(base, -1));
  EXPECT_FALSE(uid_in_use(base, a.holder));
  // The holder cannot be signalled by a process of the number's user.
  const pid_t pid = fork();
  if (pid == 0) {
    if (setresuid(base, base, base) != 0) _exit(2);
    _exit(kill(a.holder, SIGKILL) == 0 ? 1 : 0);
  }
  int status = -1;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  release_run_uid(a);
  EXPECT_FALSE(uid_in_use(base, -1));
  // A process of that user, with no lock: the number is not taken.
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  const pid_t user = fork();
  if (user == 0) {
    close(p[1]);
    if (setresuid(base, base, base) != 0) _exit(2);
    char c;
    while (read(p[0], &c, 1) > 0) {
    }
    _exit(0);
  }
  close(p[0]);
  while (!uid_in_use(base, -1)) usleep(1000);
  uid_claim_t b = claim_run_uid(base);
  EXPECT_EQ(b.uid, base - 1);
  release_run_uid(b);
  close(p[1]);
  waitpid(user, nullptr, 0);
}

// Claimers that share only the process table, all at once: each in a
// folder of locks of its own (a /run of its own), started together. No
// two take the same number.
TEST(UidClaim, ClaimersAtOnceWithoutSharedLocksTakeDifferentNumbers) {
  if (geteuid() != 0) GTEST_SKIP() << "the locks are root's";
  const uint32_t base = 2147478000u;
  constexpr int claimers = 8;
  int go[2], told[2], done[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(told), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t pids[claimers];
  for (int k = 0; k < claimers; ++k) {
    pids[k] = fork();
    if (pids[k] == 0) {
      close(go[1]);
      close(told[0]);
      close(done[1]);
      if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) ||
          mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0)
        _exit(2);
      char c;
      if (read(go[0], &c, 1) != 0) _exit(3);  // all start when the parent closes it
      uid_claim_t claim = claim_run_uid(base);
      if (write(told[1], &claim.uid, sizeof claim.uid) != sizeof claim.uid) _exit(4);
      while (read(done[0], &c, 1) > 0) {
      }
      release_run_uid(claim);
      _exit(0);
    }
  }
  close(go[0]);
  close(told[1]);
  close(done[0]);
  close(go[1]);
  std::set<uint32_t> taken;
  uint32_t uid;
  int answers = 0;
  while (read(told[0], &uid, sizeof uid) == sizeof uid) {
    ++answers;
    EXPECT_NE(uid, 0u);
    EXPECT_TRUE(taken.insert(uid).second) << uid << " taken twice";
    if (answers == claimers) break;
  }
  EXPECT_EQ(answers, claimers);
  close(done[1]);
  close(told[0]);
  for (pid_t p : pids) {
    int status = -1;
    waitpid(p, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}
