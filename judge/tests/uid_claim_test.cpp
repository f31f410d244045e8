// The runs' user numbers: no two holders at once, in one process or two,
// and a number is free again once released (or its holder has ended).
#include <gtest/gtest.h>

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
  uid_claim_t after_child = claim_run_uid(base);
  EXPECT_EQ(after_child.uid, base - 2);  // the ended child's lock went with it
  for (uid_claim_t* c : {&b, &again, &after_child}) release_run_uid(*c);
}
