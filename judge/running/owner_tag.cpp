/*
 * Builds names from the inode of the process's PID namespace and its process number, and tests
 * such names by asking the kernel about that number.
 */
#include "running/owner_tag.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// This process's namespace, as a number.
const std::string& pid_namespace() {
  static const std::string ns = [] {
    struct stat st;
    return stat("/proc/self/ns/pid", &st) == 0 ? std::to_string(st.st_ino) : std::string("0");
  }();
  return ns;
}

}  // namespace

std::string owner_tag() { return pid_namespace() + "-" + std::to_string(getpid()); }

bool made_by_ended_process(const char* name, const std::string& prefix) {
  const std::string ours = prefix + pid_namespace() + "-";
  if (strncmp(name, ours.c_str(), ours.size()) != 0) return false;
  char* end = nullptr;
  const long pid = strtol(name + ours.size(), &end, 10);
  // Signal 0 only probes. EPERM means the process lives under another user, so ESRCH alone counts
  // as ended.
  return pid > 0 && *end == '-' && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}
