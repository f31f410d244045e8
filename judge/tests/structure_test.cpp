// Cutting matrices along an instance's structure, as the shrinker and the
// diagnosis do: the first rows and columns kept in canonical form, every
// other byte of the text left as it was.
#include <gtest/gtest.h>

#include <algorithm>

#include "analysis/structure.h"

TEST(Structure, CutMatricesKeepsTheFirstRowsAndColumns) {
  auto to_two = [](size_t& rows, size_t& cols) {
    rows = std::min<size_t>(rows, 2);
    cols = std::min<size_t>(cols, 2);
  };
  const std::pair<const char*, const char*> cases[] = {
      {"A=[1 2 3; 4 5 6; 7 8 9]\n\nA\n", "A=[1 2; 4 5]\n\nA\n"},
      {"A = [ -1\t+2 3 ;\n 04 5 6 ]  \nB=[1]\n\nA*B\n", "A = [-1 +2; 04 5]  \nB=[1]\n\nA*B\n"},
      {"A=[1 2 3]\nB=[1; 2; 3]\n\nA*B\n", "A=[1 2]\nB=[1; 2]\n\nA*B\n"},
      {"A=[1 2]\n\nA\n", "A=[1 2]\n\nA\n"},            // small enough: left as it is
      {"A=[1 2 3; 4]\n\nA\n", "A=[1 2 3; 4]\n\nA\n"},  // not rectangular
      {"A=[]\n\nA\n", "A=[]\n\nA\n"},                  // empty
      {"A=[1 2 3\nno structure", "A=[1 2 3\nno structure"},
  };
  for (const auto& [text, cut] : cases)
    EXPECT_EQ(cut_matrices(text, parse_structure(text), to_two), cut) << text;
}
