#include "analysis/groups.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "instances/aimed.h"

std::vector<group_t> default_groups() {
  std::vector<group_t> groups;
  for (const aim_t& a : aims()) groups.push_back({a.name, a.title, a.points});
  return groups;
}

size_t group_index(const std::vector<group_t>& groups, const std::string& name) {
  size_t i = 0;
  while (i < groups.size() && groups[i].name != name) ++i;
  return i;
}

namespace {

// Each group's points, once its instances are counted.
void settle(std::vector<group_result_t>& r, const std::vector<size_t>& group_of,
            const std::vector<size_t>& form_groups, bool fails_every_input) {
  // A group has points to earn when the set holds instances of its own,
  // or, for the groups of the form, any graded instance: a program whose
  // content is never right has no form to be judged on and fails them.
  std::vector<bool> in_set(r.size(), false);
  bool graded = false;
  for (size_t g : group_of)
    if (g < r.size()) in_set[g] = graded = true;
  auto form = [&](size_t g) {
    return std::find(form_groups.begin(), form_groups.end(), g) != form_groups.end();
  };
  for (size_t g : form_groups)
    if (g < r.size()) in_set[g] = graded;
  bool content_to_earn = false, content_earned = false;
  for (size_t g = 0; g < r.size(); ++g) {
    group_result_t& result = r[g];
    if (!in_set[g]) result.max_points = 0;
    result.passed =
        !fails_every_input && result.instances > 0 && result.failed == 0 && result.skipped == 0;
    if (!form(g) && result.max_points > 0) {
      content_to_earn = true;
      content_earned = content_earned || result.passed;
    }
  }
  // The form counts only for a program that earns some group of content.
  for (size_t g = 0; g < r.size(); ++g) {
    if (form(g) && content_to_earn && !content_earned) r[g].passed = false;
    r[g].points = r[g].passed ? r[g].max_points : 0;
  }
}

}  // namespace

// groups = { line }   line = NAME blanks POINTS | '#' text | blanks
bool load_group_points(const std::string& path, std::vector<group_t>& groups, std::string& error) {
  std::ifstream f(path);
  if (!f) {
    error = path + ": " + strerror(errno);
    return false;
  }
  std::string line;
  // `n` counts blank and comment lines too, so errors name the real line. Lines take effect as
  // they are read: a repeated name keeps its last points, and lines before a bad one have already
  // changed `groups`.
  for (int n = 1; std::getline(f, line); ++n) {
    std::istringstream words(line);
    std::string name, points, extra;
    if (!(words >> name) || name[0] == '#') continue;
    const std::string where = path + ":" + std::to_string(n) + ": ";
    size_t g = group_index(groups, name);
    if (g == groups.size()) {
      std::string known;
      for (const auto& group : groups) known += (known.empty() ? "" : ", ") + group.name;
      error = where + "no group '" + name + "' (the groups: " + known + ")";
      return false;
    }
    char* end = nullptr;
    double p = (words >> points) ? strtod(points.c_str(), &end) : -1;
    // points.empty() must come first, since `end` is still null when no word was read. `*end`
    // catches "5x", and !(p >= 0) also catches NaN, which p < 0 would let through.
    if (points.empty() || *end || !(p >= 0) || p > 1e6 || (words >> extra)) {
      error = where + "needs a group and its points (a number from 0), not '" + line + "'";
      return false;
    }
    groups[g].points = p;
  }
  return true;
}

namespace {

// Whether the fault's groups include groups[g].
bool costs(uint32_t fault, const std::vector<group_t>& groups, size_t g) {
  if (fault == no_fault) return false;
  for (const char* name : catalogue()[fault].groups)
    if (name && groups[g].name == name) return true;
  return false;
}

// The groups that fail by themselves: on an instance of their own that
// was not run, or whose content was wrong for no fault of another group.
std::vector<bool> failing_by_themselves(const std::vector<group_t>& groups,
                                        const std::vector<size_t>& group_of,
                                        const std::vector<instance_score_t>& scores) {
  std::vector<bool> failing(groups.size(), false);
  for (size_t i = 0; i < group_of.size() && i < scores.size(); ++i) {
    const size_t g = group_of[i];
    const instance_score_t& s = scores[i];
    if (g < groups.size() &&
        (!s.run || (!s.content && (s.fault == no_fault || costs(s.fault, groups, g)))))
      failing[g] = true;
  }
  return failing;
}

// Whether a wrong content is charged to a group of its fault instead.
bool charged_elsewhere(const instance_score_t& s, size_t g, const std::vector<group_t>& groups,
                       const std::vector<bool>& failing) {
  if (s.fault == no_fault || costs(s.fault, groups, g)) return false;
  for (size_t h = 0; h < groups.size(); ++h)
    if (failing[h] && costs(s.fault, groups, h)) return true;
  return false;
}

}  // namespace

std::vector<uint32_t> faults_behind(const std::vector<group_t>& groups,
                                    const std::vector<size_t>& group_of,
                                    const std::vector<instance_score_t>& scores,
                                    const std::vector<group_result_t>& results) {
  const size_t format = group_index(groups, format_group);
  const size_t error_report = group_index(groups, error_report_group);
  // Whether instance i's failure counts in group g: its content in its own
  // group, its form in the group of the form.
  auto fails_in = [&](size_t i, size_t g) {
    const instance_score_t& s = scores[i];
    if (!s.run) return false;
    if (!s.content) return group_of[i] == g;
    return !s.form && g == (s.accepted ? format : error_report);
  };
  fault_set_t behind;
  for (size_t g = 0; g < groups.size() && g < results.size(); ++g) {
    if (results[g].passed || results[g].max_points <= 0) continue;
    fault_set_t own, every, firsts;
    for (size_t k = 0; k < catalogue().size() && k < faults_at_most; ++k)
      own[k] = costs(static_cast<uint32_t>(k), groups, g);
    every.set();
    for (size_t i = 0; i < group_of.size() && i < scores.size(); ++i) {
      const fault_set_t mine = scores[i].faults & own;
      if (group_of[i] == SIZE_MAX || mine.none() || !fails_in(i, g)) continue;
      every &= mine;
      firsts.set(first_fault(mine));
    }
    if (firsts.any()) behind |= every.any() ? fault_set_t().set(first_fault(every)) : firsts;
  }
  std::vector<uint32_t> list;
  for (size_t k = 0; k < behind.size(); ++k)
    if (behind[k]) list.push_back(static_cast<uint32_t>(k));
  return list;
}

std::vector<group_result_t> score_groups(const std::vector<group_t>& groups,
                                         const std::vector<size_t>& group_of,
                                         const std::vector<instance_score_t>& scores,
                                         bool fails_every_input) {
  std::vector<group_result_t> r;
  for (const auto& g : groups) {
    group_result_t result;
    result.name = g.name;
    result.title = g.title;
    result.max_points = g.points;
    r.push_back(result);
  }
  const size_t format = group_index(groups, format_group);
  const size_t error_report = group_index(groups, error_report_group);
  auto count = [&](size_t g, size_t i, bool failed, bool skipped) {
    if (g >= r.size()) return;
    group_result_t& result = r[g];
    ++result.instances;
    result.failed += failed;
    result.skipped += skipped;
    if ((failed || skipped) && result.first_failure == SIZE_MAX) result.first_failure = i;
  };
  const std::vector<bool> failing = failing_by_themselves(groups, group_of, scores);
  for (size_t i = 0; i < group_of.size() && i < scores.size(); ++i) {
    if (group_of[i] == SIZE_MAX) continue;
    const instance_score_t& s = scores[i];
    const bool wrong = s.run && !s.content && !charged_elsewhere(s, group_of[i], groups, failing);
    count(group_of[i], i, wrong, !s.run);
    // The form, where the content was right.
    if (s.run && s.content) count(s.accepted ? format : error_report, i, !s.form, false);
  }
  settle(r, group_of, {format, error_report}, fails_every_input);
  return r;
}
