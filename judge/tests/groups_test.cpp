// Groups: each group's instances aim at its one construct and hold no
// other beyond the plain core (checked with the judge's own evaluator,
// whose wrong readings each change only the instances of their group);
// a run judged in layers; the points file; the scores.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>

#include "analysis/groups.h"
#include "analysis/layers.h"
#include "instances/aimed.h"
#include "oracles/model.h"
#include "reports/text_report.h"

namespace {

// Numbers written in the definitions (runs of digits; ".5" is no number of its own).
size_t numbers_in(const std::string& text) {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++i)
    if (isdigit(static_cast<unsigned char>(text[i])) &&
        (i == 0 || (!isdigit(static_cast<unsigned char>(text[i - 1])) && text[i - 1] != '.')))
      ++n;
  return n;
}

// What the brackets of the definitions hold, together.
std::string in_brackets(const std::string& text) {
  std::string s;
  for (size_t open = text.find('['); open != std::string::npos; open = text.find('[', open + 1))
    s += text.substr(open + 1, text.find(']', open) - open - 1);
  return s;
}

}  // namespace

// What the catalogue's test (catalogue_test.cpp) cannot see from the
// faults alone: the constructs each group keeps to itself, whatever the
// seed, and which groups hold accepted inputs, rejected ones or both.
TEST(Groups, EachGroupKeepsItsConstructs) {
  std::map<std::string, int> accepted, rejected;
  for (const aim_t& aim : aims()) {
    if (!aim.make) continue;
    const std::string g = aim.name;
    const bool core = g != "large" && g != "time";
    for (uint64_t seed : {1, 2, 3})
      for (uint64_t i = 0; i < 16; ++i) {
        const std::string t = aimed_instance(g, seed, i);
        EXPECT_EQ(t, aimed_instance(g, seed, i));
        SCOPED_TRACE(g + " " + std::to_string(seed) + "/" + std::to_string(i) + ": " +
                     t.substr(0, 200));
        const model_result_t own = model_evaluate(t, reading_t{});
        ++(own.accepted ? accepted : rejected)[g];
        const std::string brackets = in_brackets(t);
        const std::string expression = t.substr(t.find("\n\n") + 2);
        EXPECT_TRUE(g == "carriage-returns" || t.find('\r') == std::string::npos);
        EXPECT_TRUE(g == "blanks" || g == "expression-blanks" || t.find('\t') == std::string::npos);
        EXPECT_TRUE(g == "number-forms" || brackets.find('+') == std::string::npos);
        EXPECT_TRUE(g == "number-forms" || g == "big-numbers" ||
                    brackets.find('-') == std::string::npos);
        EXPECT_TRUE(g == "letters" || t.find_first_of("GHIJKLMNOPQRSTUVWXYZ") == std::string::npos);
        EXPECT_TRUE(g == "names" || g == "malformed" ||
                    t.find_first_of("abcdefghijklmnopqrstuvwxyz_^\xc1") == std::string::npos);
        EXPECT_TRUE(g == "expression-blanks" || g == "blanks" ||
                    expression.find_first_of(" \t") == std::string::npos);
        EXPECT_TRUE(!core || numbers_in(brackets) <= aimed_core_numbers);
        // The results of one row or one column of several numbers: shapes alone.
        const std::string& l = own.line;
        const bool vector_result =
            own.accepted && (l.find(';') == std::string::npos
                                 ? l.find(' ') != std::string::npos
                                 : l.substr(0, l.find(';')).find(' ') == std::string::npos);
        EXPECT_TRUE(g == "shapes" || !vector_result) << l;
        // Rejected for the group's own reason.
        const reason_kind_t kind = g == "mismatch"       ? reason_kind_t::sizes
                                   : g == "error-report" ? reason_kind_t::undefined_name
                                                         : reason_kind_t::form;
        EXPECT_TRUE(own.accepted || own.kind == kind) << own.reason;
      }
  }
  // The groups of accepted inputs, of rejected ones (and their look-alike), and of both.
  for (const char* g :
       {"basic", "products", "precedence", "associativity", "wrapping", "big-numbers", "letters",
        "blanks", "expression-blanks", "empty", "shapes", "large", "redefinition", "time"}) {
    EXPECT_GT(accepted[g], 0) << g;
    EXPECT_EQ(rejected[g], 0) << g;
  }
  for (const char* g : {"names", "number-forms", "multiline", "carriage-returns", "mismatch",
                        "malformed", "rows", "bad-expression", "input-end", "error-report"}) {
    EXPECT_GT(accepted[g], 0) << g;
    EXPECT_GT(rejected[g], 0) << g;
  }
}

TEST(Groups, LayersOfARun) {
  const outcome_t result{"[1 2; 3 4]\n", "", 0, 0};
  const outcome_t error{"", "Error: Chybny vstup!\n", 100, 0};
  auto run = [](std::string out, std::string err, int status, int signal = 0) {
    run_t r;
    r.outcome = {std::move(out), std::move(err), status, signal};
    return r;
  };
  struct row_t {
    const char* what;
    outcome_t expected;
    run_t actual;
    bool content, form;
  };
  const std::vector<row_t> rows = {
      {"exact", result, run("[1 2; 3 4]\n", "", 0), true, true},
      {"trailing blank", result, run("[1 2; 3 4] \n", "", 0), true, false},
      {"no final newline", result, run("[1 2; 3 4]", "", 0), true, false},
      {"other separators", result, run("[ 1, 2 ;3 4 ]\n", "", 0), true, false},
      {"status 1", result, run("[1 2; 3 4]\n", "", 1), true, false},
      {"other values", result, run("[1 2; 3 5]\n", "", 0), false, false},
      {"other shape", result, run("[1 2 3 4]\n", "", 0), false, false},
      {"rejected", result, run("", "Error: Chybny vstup!\n", 100), false, false},
      {"crash", result, run("", "", 0, 11), false, false},
      {"the error exactly", error, run("", "Error: Chybny vstup!\n", 100), true, true},
      {"on standard output", error, run("Error: Chybny vstup!\n", "", 100), true, false},
      {"status 1", error, run("", "Error: Chybny vstup!\n", 1), true, false},
      {"nothing, status 0", error, run("", "", 0), true, false},
      {"a result", error, run("[1]\n", "", 0), false, false},
  };
  for (const auto& x : rows) {
    judged_t j{x.expected, x.actual, judge_run(x.expected, x.actual)};
    const layers_t l = judge_layers(j);
    EXPECT_EQ(l.content, x.content) << x.what;
    EXPECT_EQ(l.form, x.form) << x.what;
    EXPECT_EQ(l.accepted, x.expected.status == 0) << x.what;
  }
  EXPECT_EQ(read_matrix("[-007 +0; -0 12]"),
            (std::vector<std::vector<std::string>>{{"-7", "0"}, {"0", "12"}}));
  EXPECT_EQ(read_matrix(" [] \n"), (std::vector<std::vector<std::string>>{}));
  for (const char* bad : {"[1 2; 3]", "[1 2", "1 2]", "[1 x]", "[1] [2]", "[;]", "[-]"})
    EXPECT_FALSE(read_matrix(bad)) << bad;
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
  double total = 0;
  for (const auto& x : default_groups()) total += x.points;
  EXPECT_EQ(total, 100);
}

TEST(Groups, Scores) {
  const std::vector<group_t> groups = {{"a", "A", 10},
                                       {"b", "B", 5},
                                       {"c", "C", 3},
                                       {format_group, "F", 2},
                                       {error_report_group, "E", 4}};
  const instance_score_t right{true, true, true, true}, bare{true, true, true, false},
      wrong{true, true, false, false}, not_run{}, rejected_bare{true, false, true, false};
  const size_t none = SIZE_MAX;
  // a: all right; b: one wrong in content; c: no instance; the form of
  // the first a is wrong (format fails on it); an instance outside the
  // graded set changes nothing.
  auto r = score_groups(groups, {0, 0, 1, 1, none}, {bare, right, right, wrong, wrong}, false);
  EXPECT_TRUE(r[0].passed && r[0].points == 10);
  EXPECT_FALSE(r[1].passed);
  EXPECT_EQ(r[1].first_failure, 3u);
  EXPECT_EQ(r[2].max_points, 0);  // nothing to earn
  EXPECT_FALSE(r[3].passed);
  EXPECT_EQ(r[3].first_failure, 0u);
  EXPECT_EQ(r[3].instances, 3u);  // the accepted runs with the right content
  EXPECT_FALSE(r[4].passed);      // no rejected run to judge it on
  EXPECT_EQ(r[4].max_points, 4);
  // A run not made fails its group; a rejection reported wrongly fails error-report only.
  r = score_groups(groups, {0, 1, 1}, {not_run, right, rejected_bare}, false);
  EXPECT_FALSE(r[0].passed);
  EXPECT_EQ(r[0].skipped, 1u);
  EXPECT_TRUE(r[1].passed);
  EXPECT_TRUE(r[3].passed);
  EXPECT_FALSE(r[4].passed);
  EXPECT_EQ(r[4].first_failure, 2u);
  // A program that fails on every input earns nothing.
  r = score_groups(groups, {0, 1}, {right, right}, true);
  for (const auto& x : r) EXPECT_FALSE(x.passed);
  // Nor does one whose content is right in no group: the form alone earns nothing.
  r = score_groups(groups, {0, 1, 1}, {wrong, wrong, right}, false);
  EXPECT_TRUE(r[1].instances > 0 && !r[1].passed);
  EXPECT_FALSE(r[3].passed);
}

// A wrong content that a fault of the catalogue explains exactly is
// charged to the fault's group alone, where that group fails by itself.
TEST(Groups, AFaultIsChargedToItsOwnGroup) {
  const std::vector<group_t> groups = {{"associativity", "", 4},
                                       {"time", "", 4},
                                       {"precedence", "", 4},
                                       {format_group, "", 4},
                                       {error_report_group, "", 4}};
  auto explained = [](const char* fault) {
    instance_score_t s{true, true, false, false};
    s.fault = static_cast<uint32_t>(fault_index(fault));
    return s;
  };
  const instance_score_t right{true, true, true, true}, wrong{true, true, false, false};
  const instance_score_t minus = explained("minus-from-the-right"),
                         precedence = explained("no-precedence");
  // One instance of associativity, one of time, one of precedence.
  const std::vector<size_t> group_of = {0, 1, 2};
  struct row_t {
    const char* what;
    std::vector<instance_score_t> scores;
    std::vector<bool> passed;  // associativity, time, precedence
  };
  const row_t rows[] = {
      {"charged to its own group", {minus, minus, right}, {false, true, true}},
      {"its group does not fail: charged where it fails",
       {right, minus, right},
       {true, false, true}},
      {"a fault outside the catalogue: charged as it is",
       {minus, wrong, right},
       {false, false, true}},
      {"its group fails only by another's fault: charged where it fails",
       {precedence, minus, right},
       {false, false, true}},
      {"two groups failing by each other's fault: both charged",
       {precedence, right, minus},
       {false, true, false}},
  };
  for (const auto& row : rows) {
    const auto r = score_groups(groups, group_of, row.scores, false);
    for (size_t g = 0; g < row.passed.size(); ++g)
      EXPECT_EQ(r[g].passed, row.passed[g]) << row.what << ": " << r[g].name;
  }
}

namespace {

std::vector<std::string> source_lines(const std::string& path) {
  std::ifstream f(std::string(JUDGE_SOURCE_DIR) + "/" + path);
  EXPECT_TRUE(f) << path;
  std::vector<std::string> lines;
  for (std::string l; std::getline(f, l);) lines.push_back(l);
  return lines;
}

std::string without_backticks(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), '`'), s.end());
  return s;
}

std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

}  // namespace

TEST(Groups, DocsAndExamplesFollowTheTable) {
  // docs/class.md's table: | `NAME` | POINTS | instances | TITLE |, one row per group in order.
  std::vector<std::string> doc_names;
  for (const auto& l : source_lines("docs/class.md")) {
    if (l.rfind("| `", 0) != 0) continue;
    std::vector<std::string> cells;
    for (size_t at = 1, bar; (bar = l.find(" |", at)) != std::string::npos; at = bar + 2)
      cells.push_back(trimmed(l.substr(at, bar - at)));
    ASSERT_EQ(cells.size(), 4u) << l;
    const std::string name = without_backticks(cells[0]);
    doc_names.push_back(name);
    for (const aim_t& a : aims())
      if (name == a.name) {
        EXPECT_EQ(cells[1], points_text(a.points)) << name;
        EXPECT_EQ(without_backticks(cells[3]), a.title) << name;
      }
  }
  // The Gradescope example's points file, and the Classroom workflow's
  // tests (test-name, then its max-score).
  std::vector<std::string> gradescope, classroom;
  for (const auto& l : source_lines("examples/gradescope/groups.txt"))
    if (!l.empty() && l[0] != '#') gradescope.push_back(l.substr(0, l.find(' ')));
  const std::string name_key = "test-name: ", score_key = "max-score: ";
  for (const auto& l : source_lines("examples/github-classroom/.github/workflows/classroom.yml")) {
    const std::string t = trimmed(l);
    if (t.rfind(name_key, 0) == 0) classroom.push_back(t.substr(name_key.size()));
    if (t.rfind(score_key, 0) == 0 && !classroom.empty())
      for (const aim_t& a : aims()) {
        if (classroom.back() == a.name) {
          EXPECT_EQ(t.substr(score_key.size()), points_text(a.points)) << a.name;
        }
      }
  }
  // The manual page's list in its GROUPS section names them in order, as .B NAME.
  std::vector<std::string> manual;
  bool in_groups = false;
  for (const auto& l : source_lines("man/tamrilo8-hw12k-judge.1")) {
    if (l.rfind(".SH", 0) == 0 || l.rfind("The groups,", 0) == 0)
      in_groups = l.rfind("The groups,", 0) == 0;
    if (in_groups && l.rfind(".B", 0) == 0 && l.find(' ') != std::string::npos) {
      std::string name = l.substr(l.find(' ') + 1);
      name = name.substr(0, name.find(' '));
      for (size_t at; (at = name.find("\\-")) != std::string::npos;) name.erase(at, 1);
      if (!name.empty() && (name.back() == '.' || name.back() == ',')) name.pop_back();
      for (const aim_t& a : aims())
        if (name == a.name) manual.push_back(name);
    }
  }
  std::vector<std::string> names;
  for (const aim_t& a : aims()) names.push_back(a.name);
  EXPECT_EQ(doc_names, names) << "docs/class.md";
  EXPECT_EQ(manual, names) << "man/tamrilo8-hw12k-judge.1";
  EXPECT_EQ(gradescope, names) << "examples/gradescope/groups.txt";
  EXPECT_EQ(classroom, names) << "the Classroom workflow";
}

// The faults named behind a failed group: the one that explains all its
// failures where there is one, else each failure's first; a failure of
// the form behind the group of the form.
TEST(Groups, TheFaultsBehindTheFailedGroups) {
  const std::vector<group_t> groups = {
      {"blanks", "", 4}, {"shapes", "", 4}, {format_group, "", 4}, {error_report_group, "", 4}};
  auto failed = [](std::vector<const char*> faults, bool content = false) {
    instance_score_t s{true, true, content, false};
    for (const char* f : faults) s.faults.set(fault_index(f));
    return s;
  };
  const instance_score_t right{true, true, true, true};
  auto names = [&](const std::vector<size_t>& group_of, const std::vector<instance_score_t>& s) {
    std::string n;
    for (uint32_t f : faults_behind(groups, group_of, s, score_groups(groups, group_of, s, false)))
      n += std::string(n.empty() ? "" : " ") + catalogue()[f].name;
    return n;
  };
  // Both failures of blanks hold blanks after ']'; one before a name too.
  EXPECT_EQ(names({0, 0, 1}, {failed({"no-blank-before-name", "no-blank-after-bracket"}),
                              failed({"no-blank-after-bracket"}), right}),
            "no-blank-after-bracket");
  // No fault explains both: each one's first.
  EXPECT_EQ(names({0, 0, 1},
                  {failed({"no-blank-before-name"}), failed({"no-blank-after-bracket"}), right}),
            "no-blank-before-name no-blank-after-bracket");
  // A fault of another group's explaining a failure is not named here;
  // the form's fault behind format.
  EXPECT_EQ(
      names({0, 1, 1}, {failed({"column-as-row"}), right, failed({"no-final-newline"}, true)}),
      "no-final-newline");
}
