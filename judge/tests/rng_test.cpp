// The random source gives SplitMix64's published sequence, so instances
// are the same on every platform.
#include <gtest/gtest.h>

#include "instances/rng.h"

TEST(Rng, SplitMix64Sequence) {
  rng_t r{0};
  EXPECT_EQ(r.next(), 0xe220a8397b1dcdafull);
  EXPECT_EQ(r.next(), 0x6e789e6aa1b965f4ull);
  EXPECT_EQ(r.next(), 0x06c45d188009454full);
}
