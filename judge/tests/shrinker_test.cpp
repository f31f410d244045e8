// Shrinking against programs simulated in process by the judge's wrong
// readings: the typical faults shrink to small instances that still fail
// the same way, the same way every time, and within the bounds. And the
// engine over a plain predicate: the result does not depend on the batch
// size, and the run kept is that of the instance shrunk to.
#include <gtest/gtest.h>

#include <set>

#include "analysis/catalogue.h"
#include "analysis/shrinker.h"
#include "instances/aimed.h"
#include "instances/instance_generator.h"
#include "oracles/model.h"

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

// The predicate "holds for every candidate in which `keep` holds", in its batch form.
template <typename Keep>
first_failing_t predicate(Keep keep, int& asked) {
  return [keep, &asked](const std::vector<std::string>& candidates, size_t& first) {
    asked += static_cast<int>(candidates.size());
    first = candidates.size();
    for (size_t k = 0; k < candidates.size() && first == candidates.size(); ++k)
      if (keep(candidates[k])) first = k;
    return true;
  };
}

}  // namespace

TEST(Shrinker, TypicalFaultsShrinkSmall) {
  const std::pair<const char*, void (*)(reading_t&)> faults[] = {
      {"no precedence", [](reading_t& r) { r.precedence = false; }},
      {"64-bit arithmetic", [](reading_t& r) { r.arith = arithmetic_t::wide64; }},
      {"last definition wins", [](reading_t& r) { r.redefinition = redefinition_t::last; }},
      {"blanks rejected", [](reading_t& r) { r.blanks_in_expression = false; }},
      {"one-line definitions", [](reading_t& r) { r.numbers_over_lines = false; }},
  };
  const shrink_bounds_t bounds{2, shrink_max_runs, 60};
  for (const auto& [name, change] : faults) {
    reading_t wrong;
    change(wrong);
    verdict_t v;
    const std::string start = first_failing(wrong, v);
    auto same = [v](const judged_t& c) { return c.verdict == v; };
    judged_t taken = judge_reading(start, wrong);
    shrink_result_t r = shrink(start, failing_the_same_way(batch_of(wrong), same, taken), bounds);
    EXPECT_LE(r.text.size(), 40u) << name << ": from\n" << start << "\nto\n" << r.text;
    const judged_t again = judge_reading(r.text, wrong);
    EXPECT_EQ(again.verdict, v) << name;
    // The run kept is the shrunk instance's own.
    EXPECT_TRUE(same_outcome(taken.run.outcome, again.run.outcome)) << name;
    EXPECT_TRUE(same_outcome(taken.expected, again.expected)) << name;
    EXPECT_FALSE(r.bounded) << name;
    judged_t unused;
    EXPECT_EQ(shrink(start, failing_the_same_way(batch_of(wrong), same, unused), bounds).text,
              r.text)
        << name << ": not the same twice";
  }
}

TEST(Shrinker, ResultDoesNotDependOnTheBatchSize) {
  // Any text that still holds an 'X' and a '7' "fails": the smallest such is "7X".
  auto keep = [](const std::string& t) {
    return t.find('X') != std::string::npos && t.find('7') != std::string::npos;
  };
  const std::string start = "A=[1 2; 3 7]\nX=[4]\n\nA*X+A\n";
  int asked_one = 0;
  const shrink_result_t one = shrink(start, predicate(keep, asked_one), {1, 1000, 60});
  EXPECT_EQ(one.text, "7X");
  EXPECT_EQ(one.runs, asked_one);
  for (size_t batch : {2, 3, 8}) {
    int asked = 0;
    const shrink_result_t r = shrink(start, predicate(keep, asked), {batch, 1000, 60});
    EXPECT_EQ(r.text, one.text) << batch;
    EXPECT_EQ(r.runs, asked) << batch;
    EXPECT_FALSE(r.bounded) << batch;
  }
}

TEST(Shrinker, TriesAgainACandidateLeftUnjudged) {
  // The letters defined are those the expression names, A among them.
  auto keep = [](const std::string& t) {
    const size_t blank = t.find("\n\n");
    if (blank == std::string::npos) return false;
    std::set<char> defined, named;
    for (size_t i = 0; i + 1 < blank; ++i)
      if ((i == 0 || t[i - 1] == '\n') && isupper(static_cast<unsigned char>(t[i])) &&
          t[i + 1] == '=')
        defined.insert(t[i]);
    for (size_t i = blank; i < t.size(); ++i)
      if (isupper(static_cast<unsigned char>(t[i]))) named.insert(t[i]);
    return defined == named && named.count('A') > 0;
  };
  // Taking "B*A" leaves "A" with B's definition dropped unjudged among the
  // candidates after it; dropping the factor B offers it again, and it is
  // the only way to lose B.
  for (size_t batch : {1, 3}) {
    int asked = 0;
    const shrink_result_t r =
        shrink("A=[1]\nB=[2]\n\nA+B*A\n", predicate(keep, asked), {batch, 1000, 60});
    EXPECT_EQ(r.text, "A=\n\nA") << batch;
  }
}

TEST(Shrinker, KeepsToItsBounds) {
  // Every candidate fails: only the bounds stop it.
  reading_t wrong;
  wrong.precedence = false;
  const std::string start = generate_instance(3, 900);
  judged_t taken;
  shrink_result_t r = shrink(start,
                             failing_the_same_way(
                                 batch_of(wrong), [](const judged_t&) { return true; }, taken),
                             {3, 10, 60});
  EXPECT_EQ(r.runs, 10);
  EXPECT_TRUE(r.bounded);
}

TEST(Shrinker, StopsWhereItIsWhenCandidatesCannotBeJudged) {
  int calls = 0;
  auto fails_on_second_call = [&calls](const std::vector<std::string>&, size_t& first) {
    first = 0;
    return ++calls < 2;
  };
  const std::string start = "A=[1 2]\n\nA\n";
  shrink_result_t r = shrink(start, fails_on_second_call, {1, 1000, 60});
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(r.runs, 1);
  EXPECT_TRUE(r.bounded);
  EXPECT_NE(r.text, start);  // the one candidate taken before
}

TEST(Shrinker, CutsTextOfAnyBytes) {
  // Text that fits no structure is still cut, down to nothing when every
  // candidate fails.
  const std::string texts[] = {std::string("\xff\0[;;]]]\n\n\n*+", 13), "A=[1 2;3\nB",
                               "A=[1]\n\n(A)\n", "]\n[\n=\n"};
  int asked = 0;
  for (const auto& t : texts) {
    shrink_result_t r =
        shrink(t, predicate([](const std::string&) { return true; }, asked), {1, 1000, 60});
    EXPECT_EQ(r.text, "") << t;
  }
}

// A group's failure shrunk with its construct kept: a program that rejects
// every input keeps failing on smaller instances of anything, yet the
// shrunk instance still holds what its group is about.
TEST(Shrinker, KeepsTheGroupsConstruct) {
  const outcome_t rejects{"", "Error: Chybny vstup!\n", 100, 0};
  const batch_judge_t rejecting = [&](const std::vector<std::string>& in,
                                      std::vector<judged_t>& out) {
    out.clear();
    for (const auto& t : in) {
      judged_t j;
      j.expected = model_outcome(model_evaluate(t, reading_t{}));
      j.run.outcome = rejects;
      j.verdict = judge_run(j.expected, j.run);
      out.push_back(j);
    }
    return true;
  };
  const std::pair<const char*, const char*> groups[] = {{"carriage-returns", "\r"},
                                                        {"blanks", " \t"},
                                                        {"letters", "FGHIJKLMNOPQRSTUVWXYZ"},
                                                        {"empty", "[]"},
                                                        {"expression-blanks", " \t"}};
  for (const auto& [group, construct] : groups) {
    const std::string start = aimed_instance(group, 5, 0);
    judged_t taken;
    const keeps_t keeps = [g = std::string(group)](const std::string& t) {
      return shows_group(g, t);
    };
    const shrink_result_t r = shrink(
        start,
        failing_the_same_way(
            rejecting, [](const judged_t& j) { return j.verdict == verdict_t::wrong_status; },
            taken, keeps),
        {2, 400, 60});
    EXPECT_LT(r.text.size(), start.size()) << group;
    EXPECT_TRUE(shows_group(group, r.text)) << group << ": " << r.text;
    EXPECT_NE(r.text.find_first_of(construct), std::string::npos) << group << ": " << r.text;
  }
}
