#include "instances/rng.h"

namespace {

// SplitMix64's output function: a bijection that spreads every input bit.
uint64_t rng_mix(uint64_t x) {
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

}  // namespace

uint64_t rng_t::next() {
  state += 0x9e3779b97f4a7c15ull;
  return rng_mix(state);
}

rng_t rng_for(uint64_t seed, uint64_t index) { return rng_t{rng_mix(rng_mix(seed) + index)}; }
