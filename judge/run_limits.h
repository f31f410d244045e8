// The limits on each run of the program under test, which the runner
// enforces and the reports show.
#pragma once

#include <cstdint>

struct limits_t {
  double time_seconds = 2;                        // wall and CPU time
  uint64_t memory_bytes = uint64_t{2048} << 20;   // address space
  uint64_t output_bytes = uint64_t{16} << 20;     // standard output and error together
};
