// The limits on each run of the program under test, which the runner, the
// sandbox and the control groups enforce and the reports show; and their
// defaults, written here alone (the options --time-limit, --memory-limit,
// --output-limit, --process-limit and --disk-limit start from them).
#pragma once

#include <cstdint>

// The wall-time limit is this many times the time limit: a backstop for a
// run that waits (sleeps, blocks on a read) rather than computes.
constexpr double wall_time_factor = 3;

// The defaults, in the units of the options.
constexpr double default_time_seconds = 2;
constexpr uint64_t default_memory_mb = 2048;
constexpr uint64_t default_output_mb = 16;
constexpr uint64_t default_processes = 64;
constexpr uint64_t default_place_mb = 64;

struct limits_t {
  double time_seconds = default_time_seconds;       // processor time of all the run's processes
                                                    // (and wall: above)
  uint64_t memory_bytes = default_memory_mb << 20;  // resident memory, or address space (worker.h)
  uint64_t output_bytes = default_output_mb << 20;  // standard output and error together; also
                                                    // the file size
  uint64_t processes = default_processes;           // processes and threads
  uint64_t place_bytes = default_place_mb << 20;    // each writable place
  double wall_seconds() const { return time_seconds * wall_time_factor; }
};
