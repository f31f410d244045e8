/*
 * Runs the generator on scripted draws, where the exact text and number of draws can be foretold,
 * and then on real seeds, where only the rules can be checked. The scripted tests pass a draw
 * source that points back at its script, collect the output in a string and compare both text and
 * draw count, since an extra or missing draw would shift the later choices of a seed. The seeded
 * test leaves the judging to check_instance.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "generator.h"
#include "instance_check.h"
#include "test_util.h"

namespace {

// Hands out the given draws, then repeats the last one; counts every draw.
struct scripted {
  std::vector<int> values;
  size_t made = 0;
  // The source keeps a pointer to this object, so the script must stay in place while draws are
  // made.
  draw_source_t source() { return draw_source_t{next, this}; }
  static int next(void* ctx) {
    auto* s = static_cast<scripted*>(ctx);
    // The list needs at least one value, since size() - 1 would wrap on an empty one. With {7,
    // 150} the draws are 7, 150, 150 and so on.
    size_t i = s->made < s->values.size() ? s->made : s->values.size() - 1;
    ++s->made;
    return s->values[i];
  }
};

std::string generated(scripted& script) {
  string_output sink(64);
  draw_source_t draw = script.source();
  generate_bonus(sink.out, draw);
  out_finish(sink.out);
  return sink.text;
}

std::string printed(std::vector<int> draws, char name, int rows, int cols, size_t* made) {
  scripted script{std::move(draws)};
  string_output sink(64);
  draw_source_t draw = script.source();
  print_matrix(sink.out, draw, name, rows, cols);
  out_finish(sink.out);
  *made = script.made;
  return sink.text;
}

TEST(Generator, AllDrawsZero) {
  scripted script{{0}};
  EXPECT_EQ(generated(script), "B=[-50]\nC=[-50]\n\nB*C*B\n");
  EXPECT_EQ(script.made, 38u);
}

TEST(Generator, AllDrawsOne) {
  scripted script{{1}};
  EXPECT_EQ(generated(script), "A=[-49 -49; -49 -49]\nC=[-49 -49; -49 -49]\n\nA+C+C+C\n");
  EXPECT_EQ(script.made, 46u);
}

// An element is draw % 100 - 50, so 7 gives -43, 150 gives 0 and 1234 gives -16.
TEST(Generator, PrintMatrix) {
  struct {
    std::vector<int> draws;
    char name;
    int rows, cols;
    const char* text;
    size_t draws_made;
  } cases[] = {
      {{7, 150, 99, 50, 1234, 0}, 'C', 2, 3, "C=[-43 0 49; 0 -16 -50]\n", 6},
      {{67}, 'A', 1, 1, "A=[17]\n", 1},
      {{55, 0, 99}, 'D', 3, 1, "D=[5; -50; 49]\n", 3},
      {{1}, 'X', 0, 5, "X=[", 0},
      {{1}, 'X', -1, 5, "X=[", 0},
      {{1}, 'X', 3, 0, "X=[; ; ]\n", 0},
      {{1}, 'X', 1, 0, "X=[]\n", 0},
  };
  for (const auto& c : cases) {
    size_t made = 0;
    EXPECT_EQ(printed(c.draws, c.name, c.rows, c.cols, &made), c.text);
    EXPECT_EQ(made, c.draws_made) << c.text;
  }
}

// The expected orders are those of swapping place i, from n - 1 down to 0, with place draw % (i +
// 1). With draw 0, {0, 1, 2, 3} becomes {3, 1, 2, 0}, {2, 1, 3, 0} and then {1, 2, 3, 0}.
TEST(Generator, Shuffles) {
  struct {
    int draw;
    int n;
    std::vector<int> after;
    std::string letters_after;
  } cases[] = {
      {0, 4, {1, 2, 3, 0}, "BCDEFGHIJKLMNOPQRSTUVWXYA"},
      {1, 4, {0, 2, 3, 1}, "ACDEFGHIJKLMNOPQRSTUVWXYB"},
  };
  for (const auto& c : cases) {
    scripted script{{c.draw}};
    draw_source_t draw = script.source();
    std::vector<int> a = {0, 1, 2, 3};
    shuffle(draw, c.n, a.data());
    EXPECT_EQ(a, c.after);
    EXPECT_EQ(script.made, 4u);
    std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    shuffle_char(draw, 25, &letters[0]);
    EXPECT_EQ(letters, c.letters_after);
    // The count runs on from the first shuffle: 4 + 25.
    EXPECT_EQ(script.made, 29u);
  }
  scripted script{{5}};
  draw_source_t draw = script.source();
  int one[] = {42};
  shuffle(draw, 1, one);
  EXPECT_EQ(one[0], 42);
  EXPECT_EQ(script.made, 1u);
  // Lengths of zero or below must draw nothing, so the count stays at the 1 that the single
  // element cost.
  shuffle(draw, 0, one);
  shuffle(draw, -3, one);
  char c = 'q';
  shuffle_char(draw, 0, &c);
  EXPECT_EQ(script.made, 1u);
}

// Many seeds: every instance follows the generator's rules, and the
// solution mode accepts it with a p by q result unless a random size was
// drawn (then its outcome is that of an independent evaluation).
TEST(Generator, InstancesRoundTripThroughTheSolution) {
  int random_size_instances = 0;
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    instance_report r = check_instance(generate_with_seed(seed));
    EXPECT_EQ(r.fault, "") << "seed " << seed;
    random_size_instances += r.random_size;
  }
  // About one new matrix in twenty gets a random size; some must show.
  EXPECT_GT(random_size_instances, 0);
}

}  // namespace
