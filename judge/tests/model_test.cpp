// The judge's own evaluator against the reference: exactly the same outcome
// on the corpus and on generated instances (so that what the diagnosis
// says about an instance rests on a reading that is right), and each wrong
// reading on an instance that shows it.
#include <gtest/gtest.h>

#include "instances/corpus.h"
#include "instances/instance_generator.h"
#include "oracles/model.h"
#include "oracles/reference.h"

namespace {

void expect_agrees(reference_t& ref, const std::string& text, const std::string& what) {
  model_result_t m = model_evaluate(text, reading_t{});
  ASSERT_FALSE(m.gave_up) << what;
  outcome_t mo = model_outcome(m), r;
  std::string error;
  ASSERT_TRUE(ref.expected(text, r, error)) << error;
  EXPECT_TRUE(same_outcome(mo, r))
      << what << "\n"
      << text << "\nmodel: " << mo.out << mo.err << "reference: " << r.out << r.err << r.status;
}

}  // namespace

TEST(Model, AgreesWithTheReferenceOnTheCorpus) {
  reference_t ref(uint64_t{2048} << 20);
  std::vector<case_t> cases = builtin_cases();
  ASSERT_GT(cases.size(), 100u);
  for (const auto& c : cases) expect_agrees(ref, c.text, c.name);
}

TEST(Model, AgreesWithTheReferenceOnGeneratedInstances) {
  reference_t ref(uint64_t{2048} << 20);
  for (uint64_t seed : {1u, 2u})
    for (uint64_t i = 0; i < 1500; ++i)
      expect_agrees(ref, generate_instance(seed, i),
                    "seed " + std::to_string(seed) + " instance " + std::to_string(i));
}

TEST(Model, WrongReadings) {
  // Each wrong reading on an instance where it differs from the right one;
  // "" stands for a rejected input.
  struct row {
    void (*change)(reading_t&);
    const char* text;
    const char* right;
    const char* wrong;
  };
  const row rows[] = {
      {[](reading_t& r) { r.precedence = false; }, "A=[1]\nB=[0]\nC=[0]\n\nA-B*C\n", "[1]\n",
       "[0]\n"},
      {[](reading_t& r) { r.precedence = false; }, "A=[1 2]\nB=[1;1]\n\nA+A*B\n", "", "[6]\n"},
      {[](reading_t& r) { r.arith = arithmetic_t::wide64; }, "A=[2147483647]\nB=[1]\n\nA+B\n",
       "[-2147483648]\n", "[2147483648]\n"},
      {[](reading_t& r) { r.arith = arithmetic_t::wide64; }, "A=[65536]\n\nA*A\n", "[0]\n",
       "[4294967296]\n"},
      {[](reading_t& r) { r.arith = arithmetic_t::wide_input; }, "A=[4294967298]\n\nA+A\n", "[4]\n",
       "[8589934596]\n"},
      {[](reading_t& r) { r.redefinition = redefinition_t::last; }, "A=[1]\nA=[2]\n\nA\n", "[1]\n",
       "[2]\n"},
      {[](reading_t& r) { r.blanks_in_expression = false; }, "A=[1]\n\nA + A\n", "[2]\n", ""},
      {[](reading_t& r) { r.expression_over_lines = false; }, "A=[1]\n\nA\n+A\n", "[2]\n", "[1]\n"},
      {[](reading_t& r) { r.blank_line_ends_definitions = false; }, "A=[1]\n \nA\n", "[1]\n", ""},
      {[](reading_t& r) { r.numbers_over_lines = false; }, "A=[1\n2]\n\nA\n", "[1 2]\n", ""},
  };
  for (const auto& r : rows) {
    reading_t wrong;
    r.change(wrong);
    model_result_t m = model_evaluate(r.text, wrong), right = model_evaluate(r.text, reading_t{});
    EXPECT_EQ(right.accepted ? right.line : "", r.right) << r.text;
    EXPECT_EQ(m.accepted ? m.line : "", r.wrong) << r.text;
  }
}

TEST(Model, ReasonsNameWhatTheReferenceRejects) {
  const struct {
    const char* text;
    const char* reason;
    reason_kind_t kind;
    int line;
  } rows[] = {
      {"A=[1 2]\n\nA*A\n", "line 3: a product of a 1x2 and a 1x2 matrix", reason_kind_t::sizes, 3},
      // A sum is found not to fit at the end of the expression: past its newline, if any.
      {"A=[1]\nB=[1 2]\n\nA+B\n", "line 5: a sum of a 1x1 and a 1x2 matrix", reason_kind_t::sizes,
       5},
      {"A=[1]\nB=[1 2]\n\nA-B", "line 4: a difference of a 1x1 and a 1x2 matrix",
       reason_kind_t::sizes, 4},
      {"A=[1", "the input ends inside the brackets", reason_kind_t::form, 1},
      {"A=[1]\r\n\nA\n", "a carriage return after ']'", reason_kind_t::form, 1},
      {"A=[1]\n\nB\n", "the expression names B, which no definition gave",
       reason_kind_t::undefined_name, 3},
      {"A=[1 2;3]\n\nA\n", "a row of 1 numbers, the first has 2", reason_kind_t::form, 1},
  };
  for (const auto& row : rows) {
    model_result_t m = model_evaluate(row.text, reading_t{});
    EXPECT_FALSE(m.accepted) << row.text;
    EXPECT_NE(m.reason.find(row.reason), std::string::npos) << row.text << ": " << m.reason;
    EXPECT_EQ(m.kind, row.kind) << row.text;
    EXPECT_EQ(m.reason_line, row.line) << row.text;
  }
  // The kind follows the reading: with precedence the sum does not fit,
  // read from left to right it does.
  const char* text = "A=[1]\nB=[1 2]\n\nA+A*B\n";
  reading_t left_to_right;
  left_to_right.precedence = false;
  const model_result_t right = model_evaluate(text, reading_t{});
  const model_result_t wrong = model_evaluate(text, left_to_right);
  EXPECT_EQ(right.kind, reason_kind_t::sizes);
  EXPECT_TRUE(wrong.accepted) << wrong.reason;
  EXPECT_EQ(wrong.kind, reason_kind_t::none);
  EXPECT_EQ(wrong.reason_line, 0);
}
