// The start of a run's processes: the one audited start of every process a
// student controls (each run of a program, each build), from the runner.
//
// The runner makes the run's first process with clone. Where each run has
// a PID namespace of its own, that one is the namespace's first process:
// it takes the run's place (session, control group, IPC namespace,
// keyring, working directory), starts the program below it and waits for
// it, reaps what the program leaves and reports its status; it is never
// the program itself (a namespace's first process ignores the signals it
// has no handler for: SIGPIPE, SIGXFSZ, SIGABRT would not end a program
// there). Otherwise the first process is the program's. The program's
// process shares the memory of its parent until its exec (vfork, as
// posix_spawn does: no copy of the parent's pages), then takes its limits
// and its user, the memory watch, and drops every descriptor but the
// three.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "runner_config.h"
#include "running/sweep.h"

// The runner's state across runs.
struct runner_t {
  runner_config_t cfg;
  std::string dir;  // the runs' working directory (a build's folder)
  place_t dir_place;
  int sigchld_fd = -1;
  int processors = 1;   // how many may run the run's processes at once
  std::string program;  // the file executed
  std::vector<char*> argv, envp;
  std::vector<std::string> env;  // what envp points into
  bool ipc_refused = false;      // the kernel gives no IPC namespace here
};

// What the first process of a run's namespace reports once the program
// and everything it left have ended: the program's wait status and use.
struct init_report_t {
  int status;
  struct rusage usage;
};

// The descriptors of one run, as the runner holds them.
struct run_fds_t {
  int input = -1;  // write end of the program's standard input
  int out = -1;    // read ends of its standard output and error
  int err = -1;
  int start_errno = 0;  // why the program could not be executed, or 0
  int listener = -1;    // memory requests (memwatch.h), or -1
  int report = -1;      // init_report_t from the namespace's first process, or -1
};

// Starts a run: its pipes, then its first process, until the program's
// exec (or its failure, in start_errno); the process's number (-1 with
// errno when it cannot be made).
pid_t start_run(runner_t& r, run_fds_t& fds);

// The kernel's first choice when memory runs out: the calling process and
// every process it starts from then on, which inherit its oom_score_adj
// of 1000.
void first_to_end_without_memory();

// The working directory, empty, mode 0700, owned by `owner` (0: the
// caller). Whatever a run left in its place (a file, a link) is removed first.
bool fresh_directory(const std::string& dir, uid_t owner);

// `name` as execvp finds it in the PATH of `env` (as it is when it has a
// slash, or is not found).
std::string find_program(const std::string& name, const std::vector<std::string>& env);

// The words as the NULL-ended array that exec takes.
std::vector<char*> c_strings(std::vector<std::string>& words);
