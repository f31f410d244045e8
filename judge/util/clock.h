// The judge's clock: seconds on the monotonic clock, for deadlines and
// durations (never a time of day).
#pragma once

#include <chrono>

inline double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
