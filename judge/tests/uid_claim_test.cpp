// The runs' user numbers: no two holders at once, in one process or two,
// and a number is free again once released (or its holder has ended); a
// number that a process uses is not taken, although its lock is free.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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
