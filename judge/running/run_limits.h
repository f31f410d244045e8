// The limits on each run of the program under test, which the runner, the
// sandbox and the control groups enforce and the reports show.
#pragma once

#include <cstdint>

// The wall-time limit is this many times the time limit: a backstop for a
// run that waits (sleeps, blocks on a read) rather than computes.
constexpr double wall_time_factor = 3;

struct limits_t {
  double time_seconds = 2;  // processor time of all the run's processes (and wall: above)
  uint64_t memory_bytes = uint64_t{2048} << 20;  // resident memory, or address space (worker.h)
  uint64_t output_bytes = uint64_t{16}
                          << 20;  // standard output and error together; also the file size
  uint64_t processes = 64;        // processes and threads
  uint64_t place_bytes = uint64_t{64} << 20;  // each writable place
  double wall_seconds() const { return time_seconds * wall_time_factor; }
};
