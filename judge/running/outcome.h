// What a run gave: the outcome that the judge compares (standard output,
// standard error, exit status or signal), and for a run of the program
// under test, how it ended with respect to its limits.
#pragma once

#include <cstdint>
#include <string>

struct outcome_t {
  std::string out;
  std::string err;
  int status = 0;    // the exit status, when signal is 0
  int signal = 0;    // the signal that ended the process, or 0
  bool cut = false;  // out and err were cut to their first bytes to save memory
};

// What the judge keeps of the outputs of an instance that it will not
// report in full.
constexpr size_t outcome_kept_bytes = 64 << 10;

// Cuts out and err to their first `keep` bytes (and says so in cut).
void cut_outcome(outcome_t& o, size_t keep);

// A run of the program under test.
struct run_t {
  outcome_t outcome;
  bool started = true;           // false: the program could not be executed at all
  int start_errno = 0;           // why, when it could not
  bool time_exceeded = false;    // wall or CPU time limit reached, the run was stopped
  bool output_exceeded = false;  // output limit reached, the run was stopped
  bool memory_refused = false;   // a request for memory beyond the limit was refused
  uint64_t refused_bytes = 0;    // the size of that request
  bool memory_killed = false;    // the kernel ended the run when its memory reached the limit
  double wall_seconds = 0;
  double cpu_seconds = 0;
};

bool same_outcome(const outcome_t& a, const outcome_t& b);

// Encoding of a run for the message from the runner to the judge.
std::string pack_run(const run_t& run);
bool unpack_run(const std::string& bytes, run_t& run);
