#include "running/uid_claim.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "util/files.h"

namespace {

// The folder of the locks: root's alone (only root gives runs a user).
std::string uid_lock_folder() {
  return geteuid() == 0 ? lock_folder("tamrilo8-hw12k-judge-uids") : "";
}

// Whether the "Uid:" line of /proc/PID/status names `uid` in any field,
// for a process that has not ended (a zombie can do nothing).
bool status_names(const char* pid, uint32_t uid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%s/status", pid);
  FILE* f = fopen(path, "re");
  if (!f) return false;
  bool found = false;
  char line[256];
  while (fgets(line, sizeof line, f)) {
    if (strncmp(line, "State:", 6) == 0 && (strchr(line, 'Z') || strchr(line, 'X'))) break;
    if (strncmp(line, "Uid:", 4) != 0) continue;
    char* at = line + 4;
    for (int field = 0; field < 4; ++field) {
      char* end = nullptr;
      const unsigned long v = strtoul(at, &end, 10);
      if (end == at) break;
      found = found || v == uid;
      at = end;
    }
    break;
  }
  fclose(f);
  return found;
}

// Ends the holder `pid` and reaps it.
void end_holder(pid_t pid) {
  kill(pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// A child that shows `uid` in the process table until `fd` (the write end
// of its pipe) closes; -1 when it cannot be started. It returns once the
// child shows the number: a claimer that looks after that sees it.
pid_t start_holder(uint32_t uid, int& fd) {
  int p[2], ready[2];
  if (pipe2(p, O_CLOEXEC) != 0) return -1;
  if (pipe2(ready, O_CLOEXEC) != 0) {
    close(p[0]);
    close(p[1]);
    return -1;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    // Nothing of the claimer's stays open here: its pipes must end when it
    // closes them.
    dup2(p[0], 0);
    dup2(ready[1], 1);
    syscall(SYS_close_range, 2u, ~0u, 0u);
    for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
    if (setresuid(0, uid, 0) != 0) _exit(1);
    const char shown = 1;
    if (write(1, &shown, 1) != 1) _exit(1);
    close(1);
    char c;
    while (read(0, &c, 1) != 0 && errno == EINTR) {
    }
    _exit(0);
  }
  close(p[0]);
  close(ready[1]);
  char shown = 0;
  ssize_t n;
  while ((n = read(ready[0], &shown, 1)) < 0 && errno == EINTR) {
  }
  close(ready[0]);
  if (pid < 0 || n != 1) {
    close(p[1]);
    if (pid > 0) end_holder(pid);
    return -1;
  }
  fd = p[1];
  return pid;
}

void stop_holder(uid_claim_t& c) {
  if (c.holder_fd >= 0) close(c.holder_fd);
  if (c.holder > 0) end_holder(c.holder);
  c.holder = -1;
  c.holder_fd = -1;
}

}  // namespace

bool uid_in_use(uint32_t uid, pid_t except) {
  DIR* d = opendir("/proc");
  if (!d) return false;
  bool used = false;
  while (struct dirent* e = readdir(d)) {
    char* end = nullptr;
    const long pid = strtol(e->d_name, &end, 10);
    if (end == e->d_name || *end != '\0' || pid == except) continue;
    if (status_names(e->d_name, uid)) {
      used = true;
      break;
    }
  }
  closedir(d);
  return used;
}

uid_claim_t claim_run_uid(uint32_t base) {
  uid_claim_t c;
  const std::string dir = uid_lock_folder();
  if (dir.empty()) return c;
  for (uint32_t i = 0; i < run_uids && i < base; ++i) {
    const uint32_t uid = base - i;
    const std::string path = dir + "/" + std::to_string(uid);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return c;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      continue;
    }
    // Judges that do not share the lock folder: the number is free when no
    // process uses it, also once this claim's holder shows it (of two
    // claimers at once, the later look sees the other's holder, which
    // showed the number before the other looked: at least one gives way).
    uid_claim_t held;
    held.uid = uid;
    held.lock_fd = fd;
    if (!uid_in_use(uid, -1)) held.holder = start_holder(uid, held.holder_fd);
    if (held.holder > 0 && !uid_in_use(uid, held.holder)) return held;
    release_run_uid(held);
  }
  return c;
}

void release_run_uid(uid_claim_t& c) {
  stop_holder(c);
  if (c.lock_fd >= 0) close(c.lock_fd);
  c = uid_claim_t{};
}
