// When the larger instances are left out: only once enough runs ended at
// the time limit, and from the size on which they are at least half. What
// is run when: the graded set always, within the cap.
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

TEST(Budget, WhatIsRun) {
  const run_clock_t in_time{10, 100, 50, false, 1000};
  const struct {
    const char* what;
    run_clock_t clock;
    bool graded;
    size_t bytes;
    not_run_t why;
  } rows[] = {
      {"in time", in_time, false, 10, not_run_t::run},
      {"slow sizes left out", in_time, false, 1000, not_run_t::slow},
      {"slow sizes graded all the same", in_time, true, 5000, not_run_t::run},
      {"budget spent", {60, 100, 50, false, SIZE_MAX}, false, 10, not_run_t::budget},
      {"budget spent, graded", {60, 100, 50, false, SIZE_MAX}, true, 10, not_run_t::run},
      {"no budget", {60, 100, 0, false, SIZE_MAX}, false, 10, not_run_t::run},
      {"cap reached", {101, 100, 50, false, SIZE_MAX}, true, 10, not_run_t::cap},
      {"fails on every input",
       {1, 100, 50, true, SIZE_MAX},
       true,
       10,
       not_run_t::fails_every_input},
  };
  for (const auto& r : rows) EXPECT_EQ(why_not_run(r.clock, r.graded, r.bytes), r.why) << r.what;
}
