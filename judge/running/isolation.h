// What isolation the runs get on this machine: the sandbox (bwrap) and the
// control groups that count memory and processes; for each piece that is
// missing, why and how to get it.
#pragma once

#include <string>
#include <vector>

#include "running/worker.h"

// How much isolation the grader asks for (--sandbox).
enum class isolation_want {
  best,    // the best available, saying what is missing
  strict,  // everything, or no grading
  bwrap,   // at least the bwrap sandbox
  user,    // no namespaces: each run as a user of its own (the judge is root)
  none,    // no sandbox (limits still where the machine has them)
};

// Sets the sandbox and memory counting of `setup` to the best that `want`
// allows here; what is missing goes to `missing` (one piece each). False
// with the reason when `want` cannot be met.
bool choose_isolation(isolation_want want, worker_setup_t& setup, std::vector<std::string>& missing,
                      std::string& error);

// The directories the grader shows to the runs (--bind), resolved into
// `sandbox`; false with the reason when one is not a directory.
bool bind_directories(const std::vector<std::string>& dirs, sandbox_setup_t& sandbox,
                      std::string& error);

// Why bwrap could not start (what it wrote), with the machine's likely
// cause and what to do about it.
std::string bwrap_hint(const std::string& what_bwrap_wrote);

// The report of --check-sandbox: what is in effect here, and for each
// missing piece why and how to get it. `complete` tells whether every piece
// works.
std::string check_isolation(const limits_t& limits, const std::vector<std::string>& bind_dirs,
                            uint32_t run_uid, bool& complete);
