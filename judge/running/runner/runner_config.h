// What the judge tells its runner before the first run: the limits, the
// program and its arguments, the run's environment and the places it may
// write to. Sent as the first message on the runner's standard input, so
// that nothing of it shows on the runner's command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct runner_config_t {
  // The runner is the first process of a process namespace of its own
  // (inside the sandbox) or one among the machine's processes.
  bool namespace_init = false;
  // A build (build.h) rather than runs: one run of a command in the
  // folder work_dir as it is (not made, emptied or removed by the runner),
  // its standard error on its standard output, found in PATH by name.
  bool build = false;
  double time_seconds = 2;     // processor time of all the run's processes; 0: none
  double wall_seconds = 6;     // wall time
  uint64_t memory_bytes = 0;   // address-space limit per process; 0: none
  uint64_t file_bytes = 0;     // file-size limit
  uint64_t output_bytes = 0;   // standard output and error together, as written; 0: none
  uint64_t kept_bytes = 0;     // the first bytes of each stream brought back
  uint64_t process_limit = 0;  // processes of the run's user; 0: none
  bool watch_memory = false;   // refuse (and report) large requests beyond memory_bytes
  uint32_t run_uid = 0;        // the runs' user and group, when the runner is root; 0: its own
  bool fresh_ipc = false;      // each run in an IPC namespace of its own
  // Each run in a PID namespace of its own, below a small first process
  // that waits for it (the runner may make namespaces: root in bwrap).
  bool fresh_pids = false;
  // Runs as a user of their own outside any namespace (run_uid): an IPC
  // namespace where the kernel grants one, and after each run every process,
  // IPC object and file in the machine's shared places of that user removed.
  bool own_user = false;
  // For such runs: the most that the run's user may have in the machine's
  // shared places and its working directory together, while it runs.
  uint64_t place_bytes = 0;
  std::vector<int> group_fds;        // the runs' control group: its cgroup.procs files, inherited
  int cpu_fd = -1;                   // that group's processor time, inherited; -1: none
  std::string work_dir;              // the run's working directory, emptied before each run
  std::vector<std::string> scratch;  // further writable places, emptied after each run
  std::string program;               // the file to execute
  std::vector<std::string> argv;
  std::vector<std::string> env;
};

std::string pack_config(const runner_config_t& c);
bool unpack_config(const std::string& bytes, runner_config_t& c);

// The runner's first answer once it has its configuration.
constexpr const char* runner_ready = "ready";
