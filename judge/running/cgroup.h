// Control groups of the judge's own, one per worker: the kernel counts the
// resident memory of everything a worker's runs start (and of the files
// they write in memory-backed places) and limits their processes and
// threads. Created below the judge's own group, in the memory and pids
// hierarchies of cgroup v1 or in the unified hierarchy of cgroup v2,
// wherever the judge may create groups (as root, or in a group delegated to
// its user).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct cgroup_t {
  int version = 0;                // 1 or 2; 0: none
  std::vector<std::string> dirs;  // the group in each hierarchy
  std::vector<int> join_fds;      // its cgroup.procs files, open for writing
  std::string oom_file;           // where the kernel counts its out-of-memory kills
};

// Creates a group that holds at most `memory_bytes` of memory and
// `processes` processes and threads. False with the reason when this
// machine offers no such group to the judge.
bool cgroup_create(uint64_t memory_bytes, uint64_t processes, cgroup_t& group,
                   std::string& why_not);

// Removes the group (its processes must have ended) and closes its files.
void cgroup_remove(cgroup_t& group);

// How many processes of the group the kernel has killed for want of memory.
uint64_t cgroup_oom_kills(const cgroup_t& group);

// In a child process about to start the runner: joins the group. Only
// async-signal-safe calls, for use between fork and exec.
bool cgroup_join(const cgroup_t& group);
