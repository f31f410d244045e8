// Groups: every corpus case and every kind of instance lands in the group
// of what it tests; the points file; a group passes only when all of its
// instances agreed.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>

#include "analysis/groups.h"
#include "instances/corpus.h"

TEST(Groups, EveryCorpusCaseInAGroup) {
  const std::vector<group_t> groups = default_groups();
  std::set<std::string> used;
  for (const auto& c : builtin_cases()) {
    const std::string g = corpus_case_group(c.name);
    EXPECT_LT(group_index(groups, g), groups.size()) << c.name;
    used.insert(g);
  }
  // The corpus tests every group but the one of the run times.
  EXPECT_EQ(used.size(), groups.size() - 1);
  const std::pair<const char*, const char*> named[] = {
      {"precedence-plus-times", "precedence"},
      {"product-wraps", "wrapping"},
      {"negate-most-negative", "wrapping"},
      {"undefined-name", "errors"},
      {"blanks-around-operators", "blanks"},
      {"carriage-return-before-operator", "blanks"},
      {"newline-before-operator", "multiline"},
      {"redefinition-first-wins", "redefinition"},
      {"bad-redefinition-still-rejected", "redefinition"},
      {"empty-times-nonempty", "empty"},
      {"product-size-mismatch-left-wider", "sizes"},
      {"missing-equals", "malformed"},
      {"thirty-one-by-thirty-one", "large"},
      {"single-name-expression", "basic"},
  };
  for (const auto& n : named) EXPECT_EQ(corpus_case_group(n.first), n.second) << n.first;
}

TEST(Groups, InstancesByWhatTheyTest) {
  const std::pair<const char*, const char*> rows[] = {
      {"A=[1]\nB=[2]\n\nA+B\n", "basic"},
      {"A=[1]\nB=[0]\nC=[0]\n\nA-B*C\n", "precedence"},
      {"A=[2147483647]\n\nA+A\n", "wrapping"},
      {"A=[1]\nA=[2]\n\nA\n", "redefinition"},
      {"A=[1]\nA=[1]\n\nA\n", "basic"},  // the second definition changes nothing
      {"A=[]\n\nA+A\n", "empty"},
      {"A=[1 2 3 4 5 6 7 8 9 10 11]\n\nA\n", "large"},
      {"A=[1 2]\n\nA*A\n", "sizes"},
      {"A=[1 2;3]\n\nA\n", "sizes"},
      {"A=[1]\n\nB\n", "errors"},
      {"A=[1]\n\nA+\n", "errors"},
      {"A=(1)\n\nA\n", "malformed"},
      {"A=[1]\n\nA + A\n", "blanks"},
      {"A=[1]\n \nA\n", "blanks"},
      {"A=[1\n2]\n\nA\n", "multiline"},
      {"A=[1]\n\nA\n+A\n", "multiline"},
  };
  for (const auto& r : rows) EXPECT_EQ(instance_group(r.first), r.second) << r.first;
}

TEST(Groups, PointsFile) {
  char path[] = "/tmp/judge-groups-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  auto load = [&](const std::string& text, std::vector<group_t>& g, std::string& error) {
    std::ofstream(path) << text;
    g = default_groups();
    return load_group_points(path, g, error);
  };
  std::vector<group_t> g;
  std::string e;
  ASSERT_TRUE(load("# ours\nprecedence 20\n\n  wrapping\t2.5\ntime 0\n", g, e)) << e;
  EXPECT_EQ(g[group_index(g, "precedence")].points, 20);
  EXPECT_EQ(g[group_index(g, "wrapping")].points, 2.5);
  EXPECT_EQ(g[group_index(g, "time")].points, 0);
  EXPECT_EQ(g[group_index(g, "basic")].points, default_groups()[0].points);
  for (const char* bad : {"precision 5\n", "precedence\n", "precedence -1\n",
                          "precedence 5 points\n", "precedence five\n"}) {
    EXPECT_FALSE(load(bad, g, e)) << bad;
    EXPECT_NE(e.find(std::string(path) + ":1: "), std::string::npos) << e;
  }
  remove(path);
}

TEST(Groups, Scores) {
  const std::vector<group_t> groups = {
      {"a", "A", 10}, {"b", "B", 5}, {"c", "C", 3}, {time_group, "T", 2}};
  using s = instance_state;
  // a: all agreed; b: one failed; c: no instance at all.
  auto r = score_groups(groups, {0, 0, 1, 1}, {s::agreed, s::agreed, s::agreed, s::failed}, 0);
  EXPECT_TRUE(r[0].passed && r[0].points == 10);
  EXPECT_FALSE(r[1].passed);
  EXPECT_EQ(r[1].points, 0);
  EXPECT_EQ(r[1].first_failure, 3u);
  EXPECT_EQ(r[2].max_points, 0);  // nothing to earn
  EXPECT_TRUE(r[3].passed && r[3].points == 2);
  // An instance not run fails its group and the time group; so does a run at the time limit.
  r = score_groups(groups, {0, 1}, {s::skipped, s::agreed}, 0);
  EXPECT_FALSE(r[0].passed);
  EXPECT_EQ(r[0].skipped, 1u);
  EXPECT_TRUE(r[1].passed);
  EXPECT_FALSE(r[3].passed);
  r = score_groups(groups, {0, 1}, {s::agreed, s::failed}, 1);
  EXPECT_EQ(r[3].failed, 1u);
  EXPECT_EQ(r[3].points, 0);
}
