#include "running/cgroup.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::stringstream in(s);
  for (std::string p; std::getline(in, p, sep);) parts.push_back(p);
  return parts;
}

bool has_word(const std::string& list, const std::string& word) {
  for (const auto& w : split(list, ','))
    if (w == word) return true;
  return false;
}

// The judge's own group in the hierarchy that has `controller` (v1), or in
// the unified hierarchy for an empty controller (v2); "" when there is none.
std::string own_group(const std::string& controller) {
  std::string path;
  bool found = false;
  std::ifstream cg("/proc/self/cgroup");
  for (std::string line; std::getline(cg, line);) {
    const size_t a = line.find(':'), b = line.find(':', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    const std::string controllers = line.substr(a + 1, b - a - 1);
    if (controller.empty() ? line.compare(0, b + 1, "0::") == 0
                           : has_word(controllers, controller)) {
      path = line.substr(b + 1);
      found = true;
    }
  }
  if (!found) return "";
  // mountinfo: ID PARENT MAJ:MIN ROOT MOUNTPOINT OPTIONS [TAGS] - TYPE SOURCE SUPEROPTIONS
  std::ifstream mi("/proc/self/mountinfo");
  for (std::string line; std::getline(mi, line);) {
    const size_t dash = line.find(" - ");
    if (dash == std::string::npos) continue;
    const auto left = split(line.substr(0, dash), ' ');
    const auto right = split(line.substr(dash + 3), ' ');
    if (left.size() < 5 || right.size() < 3) continue;
    const bool fits = controller.empty() ? right[0] == "cgroup2"
                                         : right[0] == "cgroup" && has_word(right[2], controller);
    if (!fits) continue;
    const std::string& root = left[3];
    std::string rel = path;
    if (root != "/") {
      if (rel.compare(0, root.size(), root) != 0) continue;
      rel = rel.substr(root.size());
    }
    return left[4] + (rel == "/" ? "" : rel);
  }
  return "";
}

bool write_file(const std::string& path, const std::string& text) {
  int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

const char kPrefix[] = "box-";

std::string new_name() {
  static std::atomic<unsigned> next{0};
  return kPrefix + std::to_string(getpid()) + "-" + std::to_string(next++);
}

// Removes a group, waiting a little for the kernel to let its last
// processes go.
void remove_group(const std::string& dir) {
  for (int i = 0; i < 200 && rmdir(dir.c_str()) != 0 && errno == EBUSY; ++i) usleep(1000);
}

// Removes the groups that a judge which no longer runs left below `parent`
// (one ended by SIGKILL, say).
void remove_stale(const std::string& parent) {
  DIR* d = opendir(parent.c_str());
  if (!d) return;
  while (struct dirent* e = readdir(d)) {
    if (strncmp(e->d_name, kPrefix, sizeof kPrefix - 1) != 0) continue;
    const long pid = strtol(e->d_name + sizeof kPrefix - 1, nullptr, 10);
    if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
      remove_group(parent + "/" + e->d_name);
  }
  closedir(d);
}

bool make_group(const std::string& parent, const std::string& name, cgroup_t& g,
                std::string& why_not) {
  if (parent.empty()) return false;
  remove_stale(parent);
  const std::string dir = parent + "/" + name;
  if (mkdir(dir.c_str(), 0755) != 0) {
    why_not = "cannot create a group in " + parent + ": " + strerror(errno);
    return false;
  }
  g.dirs.push_back(dir);
  return true;
}

bool create_v1(uint64_t memory, uint64_t processes, cgroup_t& g, std::string& why_not) {
  const std::string memory_parent = own_group("memory"), pids_parent = own_group("pids");
  if (memory_parent.empty() || pids_parent.empty()) {
    why_not = "no memory and pids hierarchies of cgroup v1";
    return false;
  }
  const std::string name = new_name();
  g.version = 1;
  if (!make_group(memory_parent, name, g, why_not) || !make_group(pids_parent, name, g, why_not))
    return false;
  const std::string& m = g.dirs[0];
  if (!write_file(m + "/memory.limit_in_bytes", std::to_string(memory)) ||
      !write_file(g.dirs[1] + "/pids.max", std::to_string(processes))) {
    why_not = "cannot set the limits of " + m + ": " + strerror(errno);
    return false;
  }
  // No swap beyond the memory, where the kernel counts swap.
  if (exists(m + "/memory.memsw.limit_in_bytes"))
    write_file(m + "/memory.memsw.limit_in_bytes", std::to_string(memory));
  write_file(m + "/memory.swappiness", "0");
  g.oom_file = m + "/memory.oom_control";
  return true;
}

bool create_v2(uint64_t memory, uint64_t processes, cgroup_t& g, std::string& why_not) {
  const std::string parent = own_group("");
  if (parent.empty()) {
    why_not = "no cgroup v2 hierarchy";
    return false;
  }
  std::ifstream sc(parent + "/cgroup.subtree_control");
  std::string enabled;
  std::getline(sc, enabled);
  auto on = [&](const char* controller) {
    for (const auto& w : split(enabled, ' '))
      if (w == controller) return true;
    return false;
  };
  if ((!on("memory") || !on("pids")) &&
      !write_file(parent + "/cgroup.subtree_control", "+memory +pids")) {
    why_not = "the memory and pids controllers are not delegated to " + parent + " (" +
              strerror(errno) + ")";
    return false;
  }
  g.version = 2;
  if (!make_group(parent, new_name(), g, why_not)) return false;
  const std::string& d = g.dirs[0];
  if (!write_file(d + "/memory.max", std::to_string(memory)) ||
      !write_file(d + "/pids.max", std::to_string(processes))) {
    why_not = "cannot set the limits of " + d + ": " + strerror(errno);
    return false;
  }
  write_file(d + "/memory.swap.max", "0");
  g.oom_file = d + "/memory.events";
  return true;
}

}  // namespace

bool cgroup_create(uint64_t memory_bytes, uint64_t processes, cgroup_t& group,
                   std::string& why_not) {
  group = cgroup_t{};
  std::string v1_why, v2_why;
  bool ok = create_v1(memory_bytes, processes, group, v1_why);
  if (!ok) {
    cgroup_remove(group);
    ok = create_v2(memory_bytes, processes, group, v2_why);
  }
  if (!ok) {
    cgroup_remove(group);
    why_not = v2_why.empty() ? v1_why : v1_why.empty() ? v2_why : v1_why + "; " + v2_why;
    return false;
  }
  for (const auto& d : group.dirs) {
    int fd = open((d + "/cgroup.procs").c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
      why_not = d + "/cgroup.procs: " + strerror(errno);
      cgroup_remove(group);
      return false;
    }
    group.join_fds.push_back(fd);
  }
  return true;
}

void cgroup_remove(cgroup_t& group) {
  for (int fd : group.join_fds) close(fd);
  for (const auto& d : group.dirs) remove_group(d);
  group = cgroup_t{};
}

uint64_t cgroup_oom_kills(const cgroup_t& group) {
  std::ifstream f(group.oom_file);
  for (std::string key; f >> key;) {
    unsigned long long n = 0;
    if (!(f >> n)) break;
    if (key == "oom_kill") return n;
  }
  return 0;
}

bool cgroup_join(const cgroup_t& group) {
  for (int fd : group.join_fds)
    if (write(fd, "0", 1) != 1) return false;
  return true;
}
