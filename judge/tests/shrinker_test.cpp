// Shrinking against programs simulated in process by the judge's wrong
// readings: the typical faults shrink to small instances that still fail
// the same way, the same way every time, and within the bounds.
#include <gtest/gtest.h>

#include "instances/instance_generator.h"
#include "oracles/model.h"
#include "analysis/shrinker.h"

namespace {

// A "program" that reads the input the wrong way, judged against the right reading.
judged_t judge_reading(const std::string& text, const reading_t& wrong) {
  judged_t j;
  j.expected = model_outcome(model_evaluate(text, reading_t{}));
  j.run.outcome = model_outcome(model_evaluate(text, wrong));
  j.verdict = judge_run(j.expected, j.run);
  return j;
}

batch_judge_t batch_of(const reading_t& wrong) {
  return [wrong](const std::vector<std::string>& in, std::vector<judged_t>& out) {
    out.clear();
    for (const auto& t : in) out.push_back(judge_reading(t, wrong));
    return true;
  };
}

// The first of the generated instances on which the wrong reading fails.
std::string first_failing(const reading_t& wrong, verdict_t& v) {
  for (uint64_t i = 0;; ++i) {
    std::string t = generate_instance(77, i);
    judged_t j = judge_reading(t, wrong);
    if (j.verdict != verdict_t::ok) {
      v = j.verdict;
      return t;
    }
  }
}

}  // namespace

TEST(Shrinker, TypicalFaultsShrinkSmall) {
  const std::pair<const char*, void (*)(reading_t&)> faults[] = {
      {"no precedence", [](reading_t& r) { r.precedence = false; }},
      {"64-bit arithmetic", [](reading_t& r) { r.arith = arithmetic::wide64; }},
      {"last definition wins", [](reading_t& r) { r.first_definition = false; }},
      {"blanks rejected", [](reading_t& r) { r.blanks_in_expression = false; }},
      {"one-line definitions", [](reading_t& r) { r.numbers_over_lines = false; }},
  };
  for (const auto& [name, change] : faults) {
    reading_t wrong;
    change(wrong);
    verdict_t v;
    const std::string start = first_failing(wrong, v);
    const judged_t original = judge_reading(start, wrong);
    auto same = [v](const judged_t& c) { return c.verdict == v; };
    shrink_result_t r = shrink(start, original, batch_of(wrong), same, 2, shrink_max_runs, 60);
    EXPECT_LE(r.text.size(), 40u) << name << ": from\n" << start << "\nto\n" << r.text;
    EXPECT_EQ(judge_reading(r.text, wrong).verdict, v) << name;
    EXPECT_FALSE(r.bounded) << name;
    EXPECT_EQ(shrink(start, original, batch_of(wrong), same, 2, shrink_max_runs, 60).text, r.text)
        << name << ": not the same twice";
  }
}

TEST(Shrinker, KeepsToItsBounds) {
  // Every candidate fails: only the bounds stop it.
  reading_t wrong;
  wrong.precedence = false;
  const std::string start = generate_instance(3, 900);
  judged_t j = judge_reading(start, wrong);
  shrink_result_t r = shrink(start, j, batch_of(wrong), [](const judged_t&) { return true; }, 3, 10, 60);
  EXPECT_EQ(r.runs, 10);
  EXPECT_TRUE(r.bounded);
}

TEST(Shrinker, CutsTextOfAnyBytes) {
  // Text that fits no structure is still cut, down to nothing when every
  // candidate fails.
  const std::string texts[] = {std::string("\xff\0[;;]]]\n\n\n*+", 13), "A=[1 2;3\nB", "A=[1]\n\n(A)\n",
                               "]\n[\n=\n"};
  reading_t right;
  for (const auto& t : texts) {
    judged_t j = judge_reading(t, right);
    shrink_result_t r = shrink(t, j, batch_of(right), [](const judged_t&) { return true; }, 1, 1000, 60);
    EXPECT_EQ(r.text, "") << t;
  }
}
