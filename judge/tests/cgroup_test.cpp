// What a killed judge left in the control-group tree goes with the next
// judge's first group: the groups inside it too, those that a judge run
// as a program made there included, and the processes still in them.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "running/cgroup.h"
#include "running/owner_tag.h"

TEST(Cgroup, StaleGroupsGoWithTheGroupsInsideThem) {
  cgroup_t first;
  std::string why_not;
  if (!cgroup_create(64 << 20, 16, 16 << 20, 4, first, why_not)) GTEST_SKIP() << why_not;
  const std::string parent = first.dirs[0].substr(0, first.dirs[0].rfind('/'));
  cgroup_remove(first);
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  waitpid(ended, nullptr, 0);
  const std::string tag = owner_tag(), ns = tag.substr(0, tag.find('-'));
  const std::string name = "judge-" + ns + "-" + std::to_string(ended);
  // Groups of ended judges, each made inside the one before.
  const std::string stale = parent + "/" + name + "-0";
  const std::string deepest = stale + "/" + name + "-1/" + name + "-2/run";
  for (const std::string& d :
       {stale, stale + "/" + name + "-1", stale + "/" + name + "-1/" + name + "-2", deepest})
    ASSERT_EQ(mkdir(d.c_str(), 0755), 0) << d;
  const pid_t left = fork();
  if (left == 0) {
    pause();
    _exit(0);
  }
  ASSERT_TRUE(static_cast<bool>(std::ofstream(deepest + "/cgroup.procs") << left)) << deepest;
  cgroup_t next;
  ASSERT_TRUE(cgroup_create(64 << 20, 16, 16 << 20, 4, next, why_not)) << why_not;
  cgroup_remove(next);
  struct stat st;
  const bool gone = stat(stale.c_str(), &st) != 0;
  EXPECT_TRUE(gone) << stale << " stayed";
  if (!gone) kill(left, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(left, &status, 0), left);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      << "the process left was not ended";
}
