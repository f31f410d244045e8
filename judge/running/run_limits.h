// The limits on each run of the program under test, which the runner, the
// sandbox and the control groups enforce and the reports show.
#pragma once

#include <cstdint>

// A run ends at the latest after this many times its time limit in wall
// time, whatever processor time it used (a program that sleeps).
constexpr double wall_backstop_factor = 3;
inline double run_seconds_at_most(double time_seconds) {
  return time_seconds * wall_backstop_factor;
}

struct limits_t {
  double time_seconds = 2;                       // wall and CPU time
  uint64_t memory_bytes = uint64_t{2048} << 20;  // resident memory, or address space (worker.h)
  uint64_t output_bytes = uint64_t{16}
                          << 20;  // standard output and error together; also the file size
  uint64_t processes = 64;        // processes and threads
  uint64_t place_bytes = uint64_t{64} << 20;  // each writable place
};
