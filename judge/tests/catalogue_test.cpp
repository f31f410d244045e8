// The catalogue of faults against the graded set: whatever the seed, each
// fault costs the groups it names and no other; a program that solves
// nothing (it rejects everything, writes nothing, echoes its input or
// writes one fixed output) earns nothing; the readings themselves on
// instances that show them.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include "analysis/catalogue.h"
#include "analysis/groups.h"
#include "analysis/layers.h"
#include "input_error.h"
#include "instances/aimed.h"

namespace {

// The default number of instances per group, for which every fault shows.
constexpr uint64_t per_group = 10;
// Both catalogue tests walk the seeds 1 to 12 and draw on the same graded sets, one for each seed.
constexpr uint64_t seeds = 12;

// One instance of a graded set. The group is an index into default_groups(), so that list must
// come in the same order each time it is asked for; failed_groups passes these indices on to
// score_groups.
struct graded_t {
  std::string text;
  outcome_t expected;
  size_t group;
};

// The graded set of a seed, with the model's own outcome of each instance.
const std::vector<graded_t>& graded_set(uint64_t seed) {
  // Each seed's set is built once and then reused for every fault and every cheat. A map leaves
  // its elements in place as others are added, so a returned reference stays valid when later
  // seeds are built. An empty vector means not built yet.
  static std::map<uint64_t, std::vector<graded_t>> sets;
  auto& set = sets[seed];
  if (!set.empty()) return set;
  const std::vector<group_t> groups = default_groups();
  for (size_t g = 0; g < groups.size(); ++g)
    for (uint64_t i = 0; i < per_group; ++i) {
      const std::string text = aimed_instance(groups[g].name, seed, i);
      // An empty text ends the format group early, so that group may hold fewer than per_group
      // instances. In another group an empty text is kept and judged as an empty input.
      if (text.empty() && groups[g].name == format_group) break;
      // A default reading_t is the right reading; the expected outcome is what the model gives
      // under it.
      set.push_back({text, model_outcome(model_evaluate(text, reading_t{})), g});
    }
  return set;
}

// The groups a program fails on the graded set of `seed`.
std::set<std::string> failed_groups(const std::function<run_t(const graded_t&)>& program,
                                    uint64_t seed) {
  const std::vector<group_t> groups = default_groups();
  // Two parallel lists: entry k of group_of names the group of entry k of scores, so both must
  // grow together in the loop below.
  std::vector<size_t> group_of;
  std::vector<instance_score_t> scores;
  for (const graded_t& x : graded_set(seed)) {
    // The verdict starts empty and is filled from the expected outcome and the run before
    // judge_layers is given the record.
    judged_t j{x.expected, program(x), {}};
    j.verdict = judge_run(j.expected, j.run);
    const layers_t l = judge_layers(j);
    group_of.push_back(x.group);
    scores.push_back({true, l.accepted, l.content, l.form});
  }
  std::set<std::string> failed;
  // A group worth no points is never reported as failed, since failing it costs nothing.
  for (const auto& r : score_groups(groups, group_of, scores, false))
    if (!r.passed && r.max_points > 0) failed.insert(r.name);
  return failed;
}

std::string joined(const std::set<std::string>& names) {
  std::string s;
  for (const auto& n : names) s += (s.empty() ? "" : " ") + n;
  return s.empty() ? "(none)" : s;
}

}  // namespace

// Checks two directions. With each seed a fault must fail at least one group and none outside its
// own; over all seeds together it must fail each group it names. So a fault naming two groups may
// show in the first with seed 1 and in the second with seed 2, but a third group failing once is
// an error.
TEST(Catalogue, EachFaultCostsItsOwnGroupsWhateverTheSeed) {
  const std::vector<group_t> groups = default_groups();
  std::map<std::string, int> per_group_count;
  for (const fault_t& f : catalogue()) {
    std::set<std::string> own;
    // Entries of f.groups may be null; they are skipped, but at least one must name a group.
    for (const char* g : f.groups)
      if (g) {
        own.insert(g);
        EXPECT_LT(group_index(groups, g), groups.size()) << f.name << ": no group " << g;
        ++per_group_count[g];
      }
    ASSERT_FALSE(own.empty()) << f.name;
    // The fault's place is its distance from the start of the catalogue. Two faults with one name
    // would fail here, as a name leads to a single index.
    EXPECT_EQ(fault_index(f.name), static_cast<size_t>(&f - catalogue().data())) << f.name;
    std::set<std::string> ever;
    for (uint64_t seed = 1; seed <= seeds; ++seed) {
      const std::set<std::string> failed = failed_groups(
          [&](const graded_t& x) {
            run_t r;
            // Where the fault predicts no run of its own, the program is taken to answer
            // correctly, so the instance costs nothing.
            if (!predicted_run(f, x.text, r)) r.outcome = x.expected;
            return r;
          },
          seed);
      ever.insert(failed.begin(), failed.end());
      EXPECT_FALSE(failed.empty()) << f.name << " shows in none of its groups with seed " << seed;
      for (const auto& g : failed)
        EXPECT_TRUE(own.count(g)) << f.name << " costs " << g << " too with seed " << seed;
    }
    EXPECT_EQ(ever, own) << f.name << " cost " << joined(ever);
  }
  std::string summary;
  for (const group_t& g : groups)
    summary += " " + g.name + " " + std::to_string(per_group_count[g.name]);
  printf("catalogue: %zu faults; per group:%s\n", catalogue().size(), summary.c_str());
  EXPECT_GE(catalogue().size(), 40u);
  EXPECT_LE(catalogue().size(), faults_at_most);  // a bit for each in a fault_set_t
}

// A program that solves nothing earns nothing, in any group.
TEST(Catalogue, NoPointsWithoutSolving) {
  // The fields are standard output, standard error, exit status and signal, in that order.
  const outcome_t rejects{"", kInputErrorMessage, kInputErrorStatus, 0};
  struct cheat_t {
    const char* what;
    std::function<outcome_t(const graded_t&)> writes;
  };
  std::vector<cheat_t> cheats = {
      {"rejects everything", [&](const graded_t&) { return rejects; }},
      {"writes nothing", [](const graded_t&) { return outcome_t{}; }},
      {"echoes its input",
       [](const graded_t& x) {
         return outcome_t{x.text, "", 0, 0};
       }},
      {"writes its input on standard error, status 100",
       [](const graded_t& x) {
         return outcome_t{"", x.text, kInputErrorStatus, 0};
       }},
  };
  for (uint64_t seed = 1; seed <= seeds; ++seed) {
    // One fixed output: each that the set expects, in turn.
    std::set<std::string> outputs;
    // Outputs are kept in a set, so one expected by many instances is tried once. Rejected
    // instances add none.
    for (const graded_t& x : graded_set(seed))
      if (x.expected.status == 0) outputs.insert(x.expected.out);
    // A fresh copy for each seed, so that the fixed outputs of one seed are not tried again on the
    // next.
    std::vector<cheat_t> all = cheats;
    for (const auto& o : outputs)
      all.push_back({"writes one fixed output", [o](const graded_t&) {
                       return outcome_t{o, "", 0, 0};
                     }});
    for (const auto& c : all) {
      const std::set<std::string> failed = failed_groups(
          [&](const graded_t& x) {
            run_t r;
            r.outcome = c.writes(x);
            return r;
          },
          seed);
      // Equal sizes mean that all groups failed. As failed_groups leaves out groups worth no
      // points, this also requires each default group to be worth some.
      EXPECT_EQ(failed.size(), default_groups().size())
          << c.what << " (seed " << seed << ") passes some group; fails " << joined(failed);
    }
  }
}

// Each reading on an instance where it differs from the right one; ""
// stands for a rejected input.
TEST(Catalogue, ReadingsOnInstancesThatShowThem) {
  struct row_t {
    const char* fault;
    const char* text;
    const char* right;
    const char* wrong;
  };
  // The first row is (9-5)-3 = 1 against 9-(5-3) = 7. 65536*65536 is 2^32, which wraps to 0, and
  // 4294967298 is 2^32+2, which leaves 2. For 10^20 the right answer -1 is what 2^63-1 gives when
  // cut to its low 32 bits, while the low 32 bits of 10^20 itself are 1661992960.
  const row_t rows[] = {
      {"minus-from-the-right", "A=[9]\nB=[5]\nC=[3]\n\nA-B-C\n", "[1]\n", "[7]\n"},
      {"minus-from-the-right", "A=[9]\nB=[5]\nC=[3]\n\nA-B+C\n", "[7]\n", "[1]\n"},
      {"sticky-minus", "A=[9]\nB=[5]\nC=[3]\n\nA-B+C\n", "[7]\n", "[1]\n"},
      {"saturating-arithmetic", "A=[65536]\n\nA*A\n", "[0]\n", "[2147483647]\n"},
      {"big-numbers-clamped", "A=[4294967298]\n\nA\n", "[2]\n", "[2147483647]\n"},
      {"digits-in-32-bits", "A=[100000000000000000000]\n\nA\n", "[-1]\n", "[1661992960]\n"},
      {"octal-zeros", "A=[010 +7]\n\nA\n", "[10 7]\n", "[8 7]\n"},
      {"no-plus-sign", "A=[010 +7]\n\nA\n", "[10 7]\n", ""},
      {"sign-then-blank", "A=[- 5]\n\nA\n", "", "[-5]\n"},
      {"letters-to-j", "K=[1]\n\nK\n", "[1]\n", ""},
      {"lowercase-as-capitals", "A=[1]\n\nA+a\n", "", "[2]\n"},
      {"names-from-a", "_=[1]\nA=[2]\n\nA\n", "", "[2]\n"},
      {"no-tab-in-expression", "A=[1]\n\nA\t+ A\n", "[2]\n", ""},
      {"newlines-in-definition-head", "A\n=[1]\n\nA\n", "", "[1]\n"},
      {"carriage-return-as-blank", "A=[1]\r\n\nA\n", "", "[1]\n"},
      {"carriage-return-line-empty", "A=[1]\n\r\nA\n", "", "[1]\n"},
      {"semicolon-two-rows", "A=[;]\n\nA\n", "[]\n", "[;]\n"},
      {"only-bare-empty", "A=[ ]\n\nA\n", "[]\n", ""},
      {"sums-by-count", "A=[1 2 3; 4 5 6]\nB=[1 1; 1 1; 1 1]\n\nA+B\n", "", "[2 3 4; 5 6 7]\n"},
      {"elementwise-product", "A=[1 2; 3 4]\n\nA*A\n", "[7 10; 15 22]\n", "[1 4; 9 16]\n"},
      {"product-shape-swapped", "A=[1 2 3; 4 5 6]\nB=[1; 1; 1]\n\nA*B\n", "[6; 15]\n", "[6 15]\n"},
      {"rows-unchecked", "A=[1 2; 3]\n\nA\n", "", "[1 2]\n"},
      {"empty-rows-ignored", "A=[1 2;]\n\nA\n", "", "[1 2]\n"},
      {"commas-as-blanks", "A=[1, 2]\n\nA\n", "", "[1 2]\n"},
      {"decimals-cut", "A=[1.5 2]\n\nA\n", "", "[1 2]\n"},
      {"no-equals-needed", "A[1]\n\nA\n", "", "[1]\n"},
      {"rest-of-line-ignored", "A=[1]] x\n\nA\n", "", "[1]\n"},
      {"leading-sign", "A=[1]\n\n-A\n", "", "[-1]\n"},
      {"stops-at-junk", "A=[1]\n\nA;\n", "", "[1]\n"},
      {"trailing-operator-ignored", "A=[1]\n\nA+\n", "", "[1]\n"},
      {"needs-final-newline", "A=[1]\n\nA", "[1]\n", ""},
      {"undefined-as-empty", "A=[1]\n\nB\n", "", "[]\n"},
  };
  for (const auto& row : rows) {
    const size_t k = fault_index(row.fault);
    // An unknown name gives an index outside the catalogue, so this must stop the test before the
    // index is used.
    ASSERT_LT(k, catalogue().size()) << row.fault;
    run_t wrong;
    // A row whose text does not bring out its fault is an error in the table, not a pass.
    ASSERT_TRUE(predicted_run(catalogue()[k], row.text, wrong)) << row.fault;
    const model_result_t right = model_evaluate(row.text, reading_t{});
    // An accepted empty matrix prints "[]" and a newline, so it cannot be mistaken for the "" of a
    // rejected input.
    EXPECT_EQ(right.accepted ? right.line : "", row.right) << row.fault << ": " << row.text;
    EXPECT_EQ(wrong.outcome.status == 0 ? wrong.outcome.out : "", row.wrong)
        << row.fault << ": " << row.text;
  }
  // How such programs end where they write nothing: a crash, a run that never ends.
  run_t r;
  ASSERT_TRUE(predicted_run(catalogue()[fault_index("hangs-at-end-of-input")], "A=[1 2", r));
  EXPECT_TRUE(r.time_exceeded);
  ASSERT_TRUE(predicted_run(catalogue()[fault_index("crash-on-empty-matrix")], "A=[]\n\nA\n", r));
  EXPECT_EQ(r.outcome.signal, SIGFPE);
  // A has one row and two columns, so A*A has no valid product.
  ASSERT_TRUE(
      predicted_run(catalogue()[fault_index("product-sizes-unchecked")], "A=[1 2]\n\nA*A\n", r));
  EXPECT_EQ(r.outcome.signal, SIGSEGV);
  // A fault explains a run only exactly; the first that does is named.
  run_t shown;
  // Taken strictly from left to right, (1-0)*0 is 0; with precedence, 1-(0*0) is 1.
  shown.outcome = {"[0]\n", "", 0, 0};
  EXPECT_EQ(explaining_fault("A=[1]\nB=[0]\nC=[0]\n\nA-B*C\n", {"[1]\n", "", 0, 0}, shown),
            fault_index("no-precedence"));
  // No fault turns this input into 7, so none is named, though the output is wrong.
  shown.outcome = {"[7]\n", "", 0, 0};
  EXPECT_EQ(explaining_fault("A=[1]\nB=[0]\nC=[0]\n\nA-B*C\n", {"[1]\n", "", 0, 0}, shown),
            no_fault);
}
