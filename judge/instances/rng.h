// The judge's random source: the same numbers from the same seed on every
// platform and with every compiler, as it uses nothing but 64-bit integer
// arithmetic (never the C library's rand or the standard distributions,
// whose sequences differ between implementations).
//
// Each instance has a stream of its own: instance N of seed S draws from
// SplitMix64 started at mix(mix(S) + N), where mix is SplitMix64's output
// function. So an instance can be made again from its seed and number
// alone, in any order and on any worker.
#pragma once

#include <cstdint>
#include <vector>

struct rng_t {
  uint64_t state;

  // The next 64 random bits (SplitMix64: Steele, Lea and Flood's generator).
  uint64_t next();
  // 0 to n - 1 for n > 0: the remainder of the next draw (its bias, below
  // 2^-40 for the small n used here, does not matter).
  uint64_t below(uint64_t n) { return next() % n; }
  // lo to hi inclusive.
  int64_t between(int64_t lo, int64_t hi) {
    return lo + static_cast<int64_t>(below(static_cast<uint64_t>(hi - lo) + 1));
  }
  // True with a probability of `percent` in 100.
  bool chance(int percent) { return below(100) < static_cast<uint64_t>(percent); }
  template <typename T>
  const T& pick(const std::vector<T>& v) {
    return v[below(v.size())];
  }
};

// The stream of instance `index` of `seed`.
rng_t rng_for(uint64_t seed, uint64_t index);
