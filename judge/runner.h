// The limits of each run of the program under test, as the judge's options
// set them.
#pragma once

#include <cstdint>

struct limits_t {
  double time_seconds = 2;
  uint64_t memory_bytes = uint64_t{2048} << 20;
  uint64_t output_bytes = uint64_t{16} << 20;  // standard output and error together; also the file size
  uint64_t processes = 64;                     // processes and threads
  uint64_t place_bytes = uint64_t{64} << 20;   // each writable place
};
