// Building a submission: one command (a compiler, make, a teacher's own
// command through the shell) run in the submission's build folder, in the
// sandbox where there is one (the folder bound read-write as its working
// directory, nothing else writable but a private /tmp, no network), with
// a time limit and a limit on the output kept. The folder is always a copy
// of the submission, never the submission itself.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "running/sandbox.h"

struct build_result_t {
  bool ok = false;        // status 0 within the time limit
  bool started = true;    // false: no process could be made for it
  bool timed_out = false;
  int status = 0;         // the exit status, or 128 + the signal
  std::string output;     // standard output and error together, cut to the limit
  double seconds = 0;
};

// Runs `command` (its first word looked up in PATH) in `dir`.
build_result_t run_build(const sandbox_setup_t& sandbox, const std::string& dir,
                         const std::vector<std::string>& command, double seconds, size_t output_bytes);
