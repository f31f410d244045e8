// The judge's generator: the same instances from the same seed and number,
// small ones first, and over the first instances every part of the input
// language the generator is meant to cover, with a share of unacceptable
// ones (told apart by the judge's evaluator, which the model tests check
// against the reference).
#include <gtest/gtest.h>

#include <algorithm>

#include "analysis/structure.h"
#include "instances/instance_generator.h"
#include "oracles/model.h"

TEST(Generator, SameSeedSameInstance) {
  EXPECT_EQ(generate_instance(42, 17), generate_instance(42, 17));
  EXPECT_NE(generate_instance(42, 17), generate_instance(43, 17));
  EXPECT_NE(generate_instance(42, 17), generate_instance(42, 18));
}

TEST(Generator, FirstInstancesHoldOneByOneMatrices) {
  for (uint64_t i = 0; i < 16; ++i) {
    const std::string t = generate_instance(9, i);
    for (const auto& d : parse_structure(t).defs)
      for (const auto& row : d.rows) EXPECT_LE(row.size(), 1u) << t;
  }
}

namespace {

// Whether some position of t starts a match of `pattern`, where in the
// pattern '#' stands for a digit, 'L' for a capital letter, '_' for a
// space or tab, and every other byte for itself.
bool has(const std::string& t, const std::string& pattern) {
  for (size_t i = 0; i + pattern.size() <= t.size(); ++i) {
    size_t k = 0;
    for (; k < pattern.size(); ++k) {
      char c = t[i + k], p = pattern[k];
      bool ok = p == '#'   ? (c >= '0' && c <= '9')
                : p == 'L' ? (c >= 'A' && c <= 'Z')
                : p == '_' ? (c == ' ' || c == '\t')
                           : c == p;
      if (!ok) break;
    }
    if (k == pattern.size()) return true;
  }
  return false;
}

std::string expression_of(const std::string& t) {
  size_t e = t.find("\n\n");
  return e == std::string::npos ? "" : t.substr(e + 2);
}

}  // namespace

TEST(Generator, CoversTheInputLanguage) {
  // Each feature, and how many of the first 3000 instances of one seed show it.
  struct feature {
    const char* name;
    bool (*in)(const std::string&);
    int seen = 0;
  };
  std::vector<feature> features = {
      {"a tab before a name", [](const std::string& t) { return has(expression_of(t), "\tL"); }},
      {"a newline before an operator",
       [](const std::string& t) {
         return has(expression_of(t), "L\n+") || has(expression_of(t), "L\n*");
       }},
      {"a line of blanks ending the definitions",
       [](const std::string& t) { return has(t, "]\n_\n") || has(t, "]\n__\n"); }},
      {"numbers over several lines",
       [](const std::string& t) { return has(t, "#\n#") || has(t, "#\n -"); }},
      {"a carriage return between numbers",
       [](const std::string& t) { return has(t, "#\r#") || has(t, "#\r-"); }},
      {"a vertical tab or form feed",
       [](const std::string& t) { return has(t, "\v") || has(t, "\f"); }},
      {"an explicit plus sign",
       [](const std::string& t) { return has(t, " +#") || has(t, "[+#"); }},
      {"leading zeros",
       [](const std::string& t) { return has(t, " 0#") || has(t, "[0#") || has(t, "-0#"); }},
      {"beyond 32 bits", [](const std::string& t) { return has(t, "###########"); }},
      {"beyond 64 bits", [](const std::string& t) { return has(t, "####################"); }},
      {"the empty matrix", [](const std::string& t) { return has(t, "=[]") || has(t, "=[;]"); }},
      {"the letter Z defined",
       [](const std::string& t) { return t.rfind("Z=", 0) == 0 || has(t, "\nZ="); }},
      {"no final newline",
       [](const std::string& t) { return !t.empty() && t.back() >= 'A' && t.back() <= 'Z'; }},
      {"a control byte or a byte above 127",
       [](const std::string& t) {
         return has(t, "\x1b") || has(t, "\x7f") || has(t, "\xff") || has(t, "\x80");
       }},
  };
  int rejected = 0, redefined = 0, largest = 0, above_thirty = 0;
  const int n = 3000;
  for (int i = 0; i < n; ++i) {
    const std::string t = generate_instance(5, static_cast<uint64_t>(i));
    for (auto& f : features) f.seen += f.in(t);
    rejected += !model_evaluate(t, reading_t{}).accepted;
    structure_t s = parse_structure(t);
    std::string names;
    for (const auto& d : s.defs) {
      if (d.name_at == std::string::npos) continue;
      redefined += names.find(t[d.name_at]) != std::string::npos;
      names += t[d.name_at];
      if (!d.rows.empty()) {
        int size = static_cast<int>(std::max(d.rows.size(), d.rows[0].size()));
        largest = std::max(largest, size);
        above_thirty += size > 30;
      }
    }
  }
  for (const auto& f : features) EXPECT_GT(f.seen, 0) << f.name;
  EXPECT_GT(rejected, n / 10);
  EXPECT_LT(rejected, n / 3);
  EXPECT_GT(redefined, 0);
  EXPECT_GE(largest, 30);
  EXPECT_GT(above_thirty, 0);
}
