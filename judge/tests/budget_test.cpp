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
      {{{40, true}, {40, true}, {40, true}, {40, false}, {40, false}, {40, false}, {40, false}},
       SIZE_MAX},  // the runs of one size counted together: three of seven
      {{{40, true}, {40, true}, {40, false}, {40, true}, {10, false}, {10, false}, {10, false}},
       40},  // three of four from 40 on, three of seven from 10
  };
  for (const auto& r : rows) {
    run_sizes_t sizes;
    for (const auto& [bytes, timed_out] : r.runs) sizes.add(bytes, timed_out);
    EXPECT_EQ(sizes.slow_size(), r.slow);
  }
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

TEST(Budget, WhichTimeLimitsAreConfirmed) {
  const run_clock_t in_time{10, 100, 50, false, SIZE_MAX};
  const struct {
    const char* what;
    run_clock_t clock;
    bool graded;
    uint64_t confirmed;
    bool again;
  } rows[] = {
      {"in time", in_time, false, 0, true},
      {"enough confirmed", in_time, false, time_limits_confirmed_enough, false},
      {"enough confirmed, graded", in_time, true, time_limits_confirmed_enough, true},
      {"budget spent", {60, 100, 50, false, SIZE_MAX}, false, 0, false},
      {"budget spent, graded", {60, 100, 50, false, SIZE_MAX}, true, 0, true},
      {"no budget", {60, 100, 0, false, SIZE_MAX}, false, 0, true},
      {"cap reached, graded", {101, 100, 50, false, SIZE_MAX}, true, 0, false},
  };
  for (const auto& r : rows)
    EXPECT_EQ(confirm_time_limit(r.clock, r.graded, r.confirmed), r.again) << r.what;
}

TEST(Budget, WhyNotRunInWords) {
  skipped_t none;
  EXPECT_EQ(skipped_text(none, 600, 0, SIZE_MAX, 0), "");
  skipped_t one;
  one.note(not_run_t::run);
  one.note(not_run_t::budget);
  EXPECT_EQ(one.total(), 1u);
  EXPECT_EQ(skipped_text(one, 600, 12.5, SIZE_MAX, 0),
            "1 instance not run: the budget of 12.5 s was spent");
  skipped_t all;
  for (not_run_t why : {not_run_t::budget, not_run_t::slow, not_run_t::slow, not_run_t::cap,
                        not_run_t::fails_every_input})
    all.note(why);
  EXPECT_EQ(all.total(), 5u);
  EXPECT_EQ(skipped_text(all, 30, 60, 4096, 3),
            "1 instance not run: the program fails on every input; 1 instance not run: the cap "
            "of 30 s was reached; 2 instances of 4096 bytes or more not run after 3 runs at the "
            "time limit; 1 instance not run: the budget of 60 s was spent");
}
