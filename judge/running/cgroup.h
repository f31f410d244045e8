// Control groups of the judge's own, one per worker: the kernel counts the
// resident memory of everything a worker's runs start (and of the files
// they write in memory-backed places), their processor time, and limits
// their processes and threads. Created below the judge's own group, in the
// memory, pids (and cpuacct, where there is one) hierarchies of cgroup v1
// or in the unified hierarchy of cgroup v2, wherever the judge may create
// groups (as root, or in a group delegated to its user).
//
// A worker's group holds two: the runs' group, which holds the runs alone
// and has the run's limits, and the helpers' place (the runner and the
// sandbox's first process): the worker's group itself under v1, a group of
// its own beside the runs' under v2. The worker's group has the runs'
// limits plus a slack for the helpers, so that a run that fills its own
// group is ended there and the runner goes on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct cgroup_t {
  int version = 0;                // 1 or 2; 0: none
  std::vector<std::string> dirs;  // every group made, parents first
  std::vector<int> join_fds;      // the helpers' cgroup.procs files, open for writing
  std::vector<int> run_join_fds;  // the runs' cgroup.procs files, open for writing
  int cpu_fd = -1;                // the runs' processor time (read by cgroup_cpu_seconds), or -1
  int oom_fd = -1;                // where the kernel counts the runs' out-of-memory kills, or -1
  std::string pids_events_file;   // where it counts the runs' refused forks
  std::vector<std::string> run_dirs;  // the runs' group in each hierarchy
};

// Creates a worker's group whose runs hold at most `memory_bytes` of memory
// and `processes` processes and threads, and whose helpers get
// `helper_memory` and `helper_processes` beyond that. False with the reason
// when this machine offers no such group to the judge.
bool cgroup_create(uint64_t memory_bytes, uint64_t processes, uint64_t helper_memory,
                   uint64_t helper_processes, cgroup_t& group, std::string& why_not);

// The processor time in seconds that the group's file open at `cpu_fd`
// (cpuacct.usage or cpu.stat) shows, or a negative number when it cannot
// be read. Allocates nothing, for the runner.
double cgroup_cpu_seconds(int cpu_fd);

// Removes the group (its processes must have ended) and closes its files.
void cgroup_remove(cgroup_t& group);

// How many processes of the group the kernel has killed for want of memory.
uint64_t cgroup_oom_kills(const cgroup_t& group);

// How many times the runs' group refused a new process or thread.
uint64_t cgroup_process_refusals(const cgroup_t& group);

// Ends every process in the runs' group, until none is left.
void cgroup_kill_runs(const cgroup_t& group);

// In a child process about to start a run: joins the group whose
// cgroup.procs files are open at `fds`. Only async-signal-safe calls, for
// use between fork and exec.
bool cgroup_join(const std::vector<int>& fds);

// How many processors the CPU quota of the judge's own group (and of the
// groups above it) grants, the smallest: cpu.cfs_quota_us over
// cpu.cfs_period_us (v1), cpu.max (v2); 0 where there is no quota.
double cgroup_cpu_quota();
// The processors a quota of `quota_us` in each `period_us` grants; 0 for
// none (a quota of -1, or "max").
double cpu_quota_processors(long long quota_us, long long period_us);
