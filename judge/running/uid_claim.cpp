/*
 * Hands out user numbers by taking an exclusive lock on a file named after each; the kernel drops
 * the lock once no descriptor of that opening is left, so a holder that dies frees its number.
 */
#include "running/uid_claim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

// The folder of the locks: root's alone, under /run where there is one.
std::string lock_folder() {
  struct stat st;
  const char* top = stat("/run", &st) == 0 && S_ISDIR(st.st_mode) ? "/run" : "/tmp";
  const std::string dir = std::string(top) + "/tamrilo8-hw12k-judge-uids";
  mkdir(dir.c_str(), 0700);
  // An existing folder is accepted if it passes these tests: mode 0755 does, 0775 does not.
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != 0 ||
      (st.st_mode & 022) != 0)
    return "";
  return dir;
}

}  // namespace

uid_claim_t claim_run_uid(uint32_t base) {
  uid_claim_t c;
  const std::string dir = lock_folder();
  if (dir.empty()) return c;
  // i < base keeps 0 out: base 3 tries 3, 2, 1.
  for (uint32_t i = 0; i < run_uids && i < base; ++i) {
    const uint32_t uid = base - i;
    const std::string path = dir + "/" + std::to_string(uid);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return c;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      c.uid = uid;
      c.lock_fd = fd;
      return c;
    }
    close(fd);
  }
  return c;
}

void release_run_uid(uid_claim_t& c) {
  if (c.lock_fd >= 0) close(c.lock_fd);
  c = uid_claim_t{};
}
