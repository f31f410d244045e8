// When the larger instances are left out: only once enough runs ended at
// the time limit, and from the size on which they are at least half.
#include <gtest/gtest.h>

#include "analysis/budget.h"

TEST(Budget, SlowInputSize) {
  using runs_t = std::vector<std::pair<size_t, bool>>;
  const struct {
    runs_t runs;
    size_t slow;
  } rows[] = {
      {{}, SIZE_MAX},
      {{{10, true}, {20, true}}, SIZE_MAX},                     // two at the limit are not enough
      {{{10, false}, {50, true}, {60, true}, {70, true}}, 10},  // three of the four from 10 on
      {{{5, false}, {6, false}, {7, false}, {8, false}, {50, true}, {60, true}, {70, true}},
       6},  // from 6 on three of six; from 5 on, three of seven
      {{{60, true}, {50, true}, {40, false}, {30, false}, {20, false}, {10, false}, {5, true}},
       SIZE_MAX},  // never half once the third is reached
  };
  for (const auto& r : rows) EXPECT_EQ(slow_input_size(r.runs), r.slow);
}
