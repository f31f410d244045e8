// What a killed judge left: its private folders (and a file system mounted
// on one) are removed by the next judge that makes such a folder, and no
// folder of a process still running, of another process namespace or of
// an earlier version is touched.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "running/owner_tag.h"
#include "running/sweep.h"

TEST(Sweep, PrivateFoldersOfEndedProcessesGo) {
  char top[] = "/tmp/judge-sweep-test-XXXXXX";
  ASSERT_TRUE(mkdtemp(top));
  const std::string dir = top;
  // A process that has ended, and so a number that names no process now.
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  waitpid(ended, nullptr, 0);
  // Names carry the maker's process namespace and number (owner_tag.h).
  const std::string tag = owner_tag(), ns = tag.substr(0, tag.find('-'));
  const std::string stale = dir + "/judge-x@" + ns + "-" + std::to_string(ended) + "-abcdef";
  const std::string live = dir + "/judge-x@" + ns + "-" + std::to_string(getppid()) + "-abcdef";
  // Not this one's to judge: another namespace's, another name's, an
  // earlier version's (whose numbers may name no process here).
  const std::string other_namespace = dir + "/judge-x@1-" + std::to_string(ended) + "-abcdef";
  const std::string other = dir + "/judge-x@check-abcdef";
  const std::string earlier = dir + "/judge-x-" + std::to_string(ended) + "-abcdef";
  for (const auto& d : {stale, live, other_namespace, other, earlier})
    ASSERT_EQ(mkdir(d.c_str(), 0700), 0) << d;
  std::ofstream(stale + "/left") << "x\n";
  // As root, a file system mounted on the stale folder goes too.
  const bool mounted =
      geteuid() == 0 && mount("tmpfs", stale.c_str(), "tmpfs", 0, "size=65536") == 0;
  if (mounted) std::ofstream(stale + "/on-the-mount") << "x\n";
  const std::string made = private_folder(dir, "judge-x");
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(made.rfind(dir + "/judge-x@" + tag + "-", 0), 0u) << made;
  struct stat st;
  EXPECT_NE(stat(stale.c_str(), &st), 0) << "the ended process's folder stayed";
  for (const auto& d : {live, other_namespace, other, earlier})
    EXPECT_EQ(stat(d.c_str(), &st), 0) << d;
  remove_directory(dir);
}

// The quick look and the full emptying agree: whatever a directory holds,
// the look says "nothing" only where the emptying has nothing to do, and
// after the emptying it says "nothing".
TEST(Sweep, EmptyingAndItsQuickLookAgree) {
  const struct {
    const char* what;
    const char* script;  // run in the directory
  } table[] = {
      {"nothing", "true"},
      {"a file", "echo x > f"},
      {"a hidden file", "echo x > .f"},
      {"an empty folder", "mkdir d"},
      {"a link", "ln -s / l"},
      {"names beyond the first read",
       "for i in 1 2 3 4 5 6 7 8 9; do : > aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa$i; "
       "done"},
      {"a folder closed to its owner", "mkdir -p d/e; echo x > d/e/f; chmod 0 d/e d"},
  };
  for (const auto& t : table) {
    char top[] = "/tmp/judge-empty-test-XXXXXX";
    ASSERT_TRUE(mkdtemp(top));
    ASSERT_EQ(system(("cd " + std::string(top) + " && " + t.script).c_str()), 0) << t.what;
    const bool empty = std::string(t.what) == "nothing";
    int fd = open(top, O_RDONLY | O_DIRECTORY);
    EXPECT_EQ(holds_nothing(fd), empty) << t.what;
    close(fd);
    empty_directory_at(top);
    fd = open(top, O_RDONLY | O_DIRECTORY);
    EXPECT_TRUE(holds_nothing(fd)) << t.what;
    close(fd);
    remove_directory(top);
    struct stat st;
    EXPECT_NE(stat(top, &st), 0) << t.what;
  }
}
