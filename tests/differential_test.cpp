// The solution mode against a deliberately plain reading of the same rules
// (the C library's fgetc and "%d", recursive evaluation): generated and
// hand-written instances, mutated at random, must give the same status and
// the same result line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instance_check.h"
#include "literal_solution.h"
#include "test_util.h"

namespace {

const char* const kSeeds[] = {
    "A=[1 2; 3 4]\nB=[5 6; 7 8]\n\nA*B - A\n",
    " A = [ +7 -3 007 ] \t\nB=[1\n2\n3]\n \t\nA*B\n+ A*B-B*A*B*A\n\n",
    "E=[]\nF=[;;]\nA=[1]\n\nE*F+E-F\n",
    "A=[1 2\n;3 4]\nA=[9]\nZ=[2147483647 -2147483648; 1 -1]\n\nA*Z+Z*A-A*A*Z\n",
    "A=[1 2 -]\nB=[1 -x]\n\nA",
    "X=[99999999999999999999 -1 0; 4294967298 +5 -0]\nY=[1;2;3]\n\nX*Y*X",
};

TEST(Differential, MutatedInstancesMatchAPlainReading) {
  std::vector<std::string> seeds(std::begin(kSeeds), std::end(kSeeds));
  for (unsigned seed = 1; seed <= 40; ++seed) seeds.push_back(generate_with_seed(seed));
  const char alphabet[] = " \t\n\r\v+-*;[]=0123456789ABCEXZa\x80";
  test_rng next{88172645u};
  int accepted = 0, rejected = 0;
  for (int round = 0; round < 30000; ++round) {
    std::string text = seeds[next() % seeds.size()];
    const int mutations = round % 4;  // a quarter stay as they are
    for (int m = 0; m < mutations && !text.empty(); ++m) {
      const size_t at = next() % (text.size() + 1);
      const char c = alphabet[next() % (sizeof alphabet - 1)];
      switch (next() % 4) {
        case 0: text.insert(at, 1, c); break;
        case 1:
          if (at < text.size()) text[at] = c;
          break;
        case 2:
          if (at < text.size()) text.erase(at, 1);
          break;
        default: text.insert(at, text.substr(next() % text.size(), 1 + next() % 6)); break;
      }
    }
    if (next() % 8 == 0) text = text.substr(0, next() % (text.size() + 1));  // cut short
    std::string want, got;
    const int want_status = literal_solve_text(text, want);
    const int got_status = solve_text(text, got, 1 + next() % 9);
    ASSERT_EQ(got_status, want_status) << "input:\n" << text;
    ASSERT_EQ(got, want) << "input:\n" << text;
    (want_status == 0 ? accepted : rejected)++;
  }
  // The mutations must exercise both outcomes.
  EXPECT_GT(accepted, 3000);
  EXPECT_GT(rejected, 3000);
}

}  // namespace
