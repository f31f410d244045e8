#include "running/cgroup.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "running/owner_tag.h"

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
// Where `mount` is given, the hierarchy's mount point goes there.
std::string own_group(const std::string& controller, std::string* mount = nullptr) {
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
    if (mount) *mount = left[4];
    return left[4] + (rel == "/" ? "" : rel);
  }
  return "";
}

// The first line of a small file, or "".
std::string first_line(const std::string& path) {
  std::ifstream f(path);
  std::string line;
  std::getline(f, line);
  return line;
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

const char group_prefix[] = "judge-";

// "judge-NAMESPACE-PID-N" (owner_tag.h). Judges of earlier versions named
// theirs "box-PID-N" and clear every such name whose number is no process
// of theirs, so these names must not start so.
std::string new_name() {
  static std::atomic<unsigned> next{0};
  return group_prefix + owner_tag() + "-" + std::to_string(next++);
}

// The names of the groups inside a worker's.
const char runs_group[] = "run";
const char helpers_group[] = "runner";  // cgroup v2 only

// Calls f on each group inside the group at `dir`: the judge's own (its
// runs, its helpers) and any that a judge judged as a program made there.
template <typename F>
void for_each_inner(const std::string& dir, F f) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> inner;
  while (struct dirent* e = readdir(d))
    if (e->d_type == DT_DIR && strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
      inner.push_back(dir + "/" + e->d_name);
  closedir(d);
  for (const auto& i : inner) f(i);
}

// Removes a group and every group inside it, waiting a little for the
// kernel to let its last processes go.
void remove_group(const std::string& dir) {
  for_each_inner(dir, remove_group);
  for (int i = 0; i < 200 && rmdir(dir.c_str()) != 0 && errno == EBUSY; ++i) usleep(1000);
}

// Ends every process in the group at `dir` and the groups inside it.
void kill_members(const std::string& dir) {
  for_each_inner(dir, kill_members);
  std::ifstream f(dir + "/cgroup.procs");
  for (long pid; f >> pid;) kill(static_cast<pid_t>(pid), SIGKILL);
}

// Removes the groups that a judge of this process namespace which no
// longer runs left below `parent` (one ended by SIGKILL, say), with what
// still runs in them. The groups of judges in other namespaces are theirs
// to remove.
void remove_stale(const std::string& parent) {
  DIR* d = opendir(parent.c_str());
  if (!d) return;
  while (struct dirent* e = readdir(d)) {
    if (!made_by_ended_process(e->d_name, group_prefix)) continue;
    kill_members(parent + "/" + e->d_name);
    remove_group(parent + "/" + e->d_name);
  }
  closedir(d);
}

// Makes `parent`/`name` and returns its path, or "" with the reason.
std::string make_group(const std::string& parent, const std::string& name, cgroup_t& g,
                       std::string& why_not) {
  if (parent.empty()) return "";
  const std::string dir = parent + "/" + name;
  if (mkdir(dir.c_str(), 0755) != 0) {
    why_not = "cannot create a group in " + parent + ": " + strerror(errno);
    return "";
  }
  g.dirs.push_back(dir);
  return dir;
}

bool set_limits(const std::string& memory_dir, const std::string& pids_dir, int version,
                uint64_t memory, uint64_t processes, std::string& why_not) {
  const bool ok = version == 1
                      ? write_file(memory_dir + "/memory.limit_in_bytes", std::to_string(memory))
                      : write_file(memory_dir + "/memory.max", std::to_string(memory));
  if (!ok || !write_file(pids_dir + "/pids.max", std::to_string(processes))) {
    why_not = "cannot set the limits of " + memory_dir + ": " + strerror(errno);
    return false;
  }
  // No swap beyond the memory, where the kernel counts swap.
  if (version == 1) {
    if (exists(memory_dir + "/memory.memsw.limit_in_bytes"))
      write_file(memory_dir + "/memory.memsw.limit_in_bytes", std::to_string(memory));
    write_file(memory_dir + "/memory.swappiness", "0");
  } else {
    write_file(memory_dir + "/memory.swap.max", "0");
  }
  return true;
}

struct sizes_t {
  uint64_t memory, processes, helper_memory, helper_processes;
};

bool create_v1(const sizes_t& z, cgroup_t& g, std::string& why_not,
               std::vector<std::string>& helpers, std::vector<std::string>& runs) {
  const std::string memory_parent = own_group("memory"), pids_parent = own_group("pids");
  if (memory_parent.empty() || pids_parent.empty()) {
    why_not = "no memory and pids hierarchies of cgroup v1";
    return false;
  }
  const std::string name = new_name();
  g.version = 1;
  remove_stale(memory_parent);
  remove_stale(pids_parent);
  const std::string m = make_group(memory_parent, name, g, why_not);
  const std::string p = m.empty() ? "" : make_group(pids_parent, name, g, why_not);
  if (p.empty() ||
      !set_limits(m, p, 1, z.memory + z.helper_memory, z.processes + z.helper_processes, why_not))
    return false;
  const std::string rm = make_group(m, runs_group, g, why_not);
  const std::string rp = rm.empty() ? "" : make_group(p, runs_group, g, why_not);
  if (rp.empty() || !set_limits(rm, rp, 1, z.memory, z.processes, why_not)) return false;
  helpers = {m, p};
  runs = {rm, rp};
  g.oom_fd = open((rm + "/memory.oom_control").c_str(), O_RDONLY | O_CLOEXEC);
  g.pids_events_file = rp + "/pids.events";
  // Processor time, where the cpuacct hierarchy is there to count it.
  const std::string cpu_parent = own_group("cpuacct");
  std::string ignored;
  if (!cpu_parent.empty()) {
    remove_stale(cpu_parent);
    const std::string c = make_group(cpu_parent, name, g, ignored);
    const std::string rc = c.empty() ? "" : make_group(c, runs_group, g, ignored);
    if (!rc.empty()) {
      helpers.push_back(c);
      runs.push_back(rc);
      g.cpu_fd = open((rc + "/cpuacct.usage").c_str(), O_RDONLY | O_CLOEXEC);
    }
  }
  return true;
}

bool create_v2(const sizes_t& z, cgroup_t& g, std::string& why_not,
               std::vector<std::string>& helpers, std::vector<std::string>& runs) {
  const std::string parent = own_group("");
  if (parent.empty()) {
    why_not = "no cgroup v2 hierarchy";
    return false;
  }
  auto delegate = [&](const std::string& dir) {
    std::ifstream sc(dir + "/cgroup.subtree_control");
    std::string enabled;
    std::getline(sc, enabled);
    auto on = [&](const char* controller) {
      for (const auto& w : split(enabled, ' '))
        if (w == controller) return true;
      return false;
    };
    if ((on("memory") && on("pids")) ||
        write_file(dir + "/cgroup.subtree_control", "+memory +pids"))
      return true;
    why_not = "the memory and pids controllers are not delegated to " + dir + " (" +
              strerror(errno) + ")";
    return false;
  };
  if (!delegate(parent)) return false;
  g.version = 2;
  remove_stale(parent);
  const std::string w = make_group(parent, new_name(), g, why_not);
  if (w.empty() ||
      !set_limits(w, w, 2, z.memory + z.helper_memory, z.processes + z.helper_processes, why_not) ||
      !delegate(w))
    return false;
  // A group with controllers for its children holds no process itself.
  const std::string h = make_group(w, helpers_group, g, why_not);
  const std::string r = h.empty() ? "" : make_group(w, runs_group, g, why_not);
  if (r.empty() || !set_limits(r, r, 2, z.memory, z.processes, why_not)) return false;
  helpers = {h};
  runs = {r};
  g.oom_fd = open((r + "/memory.events").c_str(), O_RDONLY | O_CLOEXEC);
  g.pids_events_file = r + "/pids.events";
  g.cpu_fd = open((r + "/cpu.stat").c_str(), O_RDONLY | O_CLOEXEC);
  return true;
}

bool open_procs(const std::vector<std::string>& dirs, std::vector<int>& fds, std::string& why_not) {
  for (const auto& d : dirs) {
    int fd = open((d + "/cgroup.procs").c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
      why_not = d + "/cgroup.procs: " + strerror(errno);
      return false;
    }
    fds.push_back(fd);
  }
  return true;
}

}  // namespace

bool cgroup_create(uint64_t memory_bytes, uint64_t processes, uint64_t helper_memory,
                   uint64_t helper_processes, cgroup_t& group, std::string& why_not) {
  group = cgroup_t{};
  const sizes_t z = {memory_bytes, processes, helper_memory, helper_processes};
  std::vector<std::string> helpers, runs;
  std::string v1_why, v2_why;
  bool ok = create_v1(z, group, v1_why, helpers, runs);
  if (!ok) {
    cgroup_remove(group);
    ok = create_v2(z, group, v2_why, helpers, runs);
  }
  if (!ok) {
    cgroup_remove(group);
    why_not = v2_why.empty() ? v1_why : v1_why.empty() ? v2_why : v1_why + "; " + v2_why;
    return false;
  }
  group.run_dirs = runs;
  if (!open_procs(helpers, group.join_fds, why_not) ||
      !open_procs(runs, group.run_join_fds, why_not)) {
    cgroup_remove(group);
    return false;
  }
  return true;
}

void cgroup_remove(cgroup_t& group) {
  for (int fd : group.join_fds) close(fd);
  for (int fd : group.run_join_fds) close(fd);
  if (group.cpu_fd >= 0) close(group.cpu_fd);
  if (group.oom_fd >= 0) close(group.oom_fd);
  for (auto d = group.dirs.rbegin(); d != group.dirs.rend(); ++d) remove_group(*d);
  group = cgroup_t{};
}

double cgroup_cpu_seconds(int cpu_fd) {
  char buf[512];
  const ssize_t n = cpu_fd < 0 ? -1 : pread(cpu_fd, buf, sizeof buf - 1, 0);
  if (n <= 0) return -1;
  buf[n] = 0;
  // cpuacct.usage: nanoseconds; cpu.stat: "usage_usec N" among other lines.
  const char key[] = "usage_usec ";
  const char* at = strstr(buf, key);
  if (at) return static_cast<double>(strtoull(at + sizeof key - 1, nullptr, 10)) / 1e6;
  return static_cast<double>(strtoull(buf, nullptr, 10)) / 1e9;
}

namespace {

// The number after `key` in the file of "key number" lines open at fd
// (read from its start), or 0.
uint64_t counter(int fd, const char* key) {
  char buf[1024];
  const ssize_t n = fd < 0 ? -1 : pread(fd, buf, sizeof buf - 1, 0);
  if (n <= 0) return 0;
  buf[n] = 0;
  const size_t len = strlen(key);
  for (const char* line = buf; *line;) {
    if (strncmp(line, key, len) == 0 && line[len] == ' ')
      return strtoull(line + len + 1, nullptr, 10);
    const char* end = strchr(line, '\n');
    if (!end) break;
    line = end + 1;
  }
  return 0;
}

uint64_t counter(const std::string& file, const char* key) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  const uint64_t n = counter(fd, key);
  if (fd >= 0) close(fd);
  return n;
}

}  // namespace

uint64_t cgroup_oom_kills(const cgroup_t& group) { return counter(group.oom_fd, "oom_kill"); }

uint64_t cgroup_process_refusals(const cgroup_t& group) {
  return counter(group.pids_events_file, "max");
}

void cgroup_kill_runs(const cgroup_t& group) {
  for (int round = 0; round < 1000; ++round) {
    bool any = false;
    for (const auto& d : group.run_dirs) {
      std::ifstream f(d + "/cgroup.procs");
      for (long pid; f >> pid;) {
        kill(static_cast<pid_t>(pid), SIGKILL);
        any = true;
      }
    }
    if (!any) return;
    usleep(1000);
  }
}

bool cgroup_join(const std::vector<int>& fds) {
  for (int fd : fds)
    if (write(fd, "0", 1) != 1) return false;
  return true;
}

double cpu_quota_processors(long long quota_us, long long period_us) {
  if (quota_us <= 0 || period_us <= 0) return 0;
  return static_cast<double>(quota_us) / static_cast<double>(period_us);
}

double cgroup_cpu_quota() {
  // The smallest quota of the judge's group and the groups above it.
  double fewest = 0;
  auto take = [&](double q) {
    if (q > 0 && (fewest == 0 || q < fewest)) fewest = q;
  };
  // The cpu controller's own hierarchy (v1) where it has one, else the
  // unified one (v2; on a hybrid machine that one may lack the controller).
  std::string mount;
  std::string dir = own_group("cpu", &mount);
  const bool v2 = dir.empty();
  if (v2) dir = own_group("", &mount);
  for (; !dir.empty() && dir.size() >= mount.size(); dir = dir.substr(0, dir.rfind('/'))) {
    long long quota = 0, period = 0;
    if (v2) {
      const std::string line = first_line(dir + "/cpu.max");
      if (sscanf(line.c_str(), "%lld %lld", &quota, &period) == 2)
        take(cpu_quota_processors(quota, period));
    } else {
      quota = atoll(first_line(dir + "/cpu.cfs_quota_us").c_str());
      period = atoll(first_line(dir + "/cpu.cfs_period_us").c_str());
      take(cpu_quota_processors(quota, period));
    }
    if (dir == mount) break;
  }
  return fewest;
}
