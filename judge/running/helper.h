// Helper processes of the judge (the runners and the reference servers):
// started from the judge's own program file with an internal-mode word,
// their standard input and output a pair of pipes to the judge.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct helper_t {
  pid_t pid = -1;
  int to = -1;    // the helper's standard input
  int from = -1;  // the helper's standard output
};

// The judge's own program file, to start helpers from.
std::string self_path();

// What a helper may get besides its pipes.
struct helper_extras_t {
  const std::vector<int>* join = nullptr;  // cgroup.procs files it joins before it starts
  bool protect = false;       // the last to go when memory runs out (where the judge may say so)
  std::vector<int> keep_fds;  // descriptors it inherits
  int exec_fd = -1;           // the program file to start instead of argv[0]
  // Started through a keeper (keeper.h), which ends it and everything it
  // starts when the thread that starts it ends: what bwrap's
  // --die-with-parent asks, without its gaps.
  bool kept = false;
};

// Starts argv[0] (a path) with the arguments argv and standard error on
// err_fd. Nothing else of the judge's descriptors reaches it.
bool helper_start(const std::vector<std::string>& argv, int err_fd, helper_t& h,
                  const helper_extras_t& extras = {});

// Ends the conversation (the helper sees the end of its input and ends)
// and waits for the helper; returns its wait status.
int helper_stop(helper_t& h);
