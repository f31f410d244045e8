#include "reports/results.h"

#include "reports/shell_quote.h"

std::string replay_command(const results_t& r, const instance_id_t& id) {
  std::string c = r.replay_prefix;
  if (id.origin == origin_t::random)
    c += " --seed " + std::to_string(r.seed) + " --only " + std::to_string(id.index);
  else if (id.origin == origin_t::aimed)
    c += " --seed " + std::to_string(r.seed) + " --only " + instance_file_base(id);
  else
    c += " --only " + shell_quote(id.name);
  c += " --";
  c += " " + shell_quote(r.program);
  for (const auto& a : r.args) c += " " + shell_quote(a);
  return c;
}

std::string results_t::not_graded() const {
  if (interrupted) return "interrupted before the end";
  if (one_instance) return "one instance judged on its own (--only)";
  if (stopped_early) return "stopped at the first failure (--stop-on-first)";
  return "";
}

double results_t::score() const {
  double s = 0;
  for (const auto& g : groups) s += g.points;
  return s;
}

double results_t::max_score() const {
  double s = 0;
  for (const auto& g : groups) s += g.max_points;
  return s;
}

const group_result_t* results_t::first_failed_group() const {
  for (const auto& g : groups)
    if (!g.passed && g.max_points > 0) return &g;
  for (const auto& g : groups)
    if (!g.passed) return &g;
  return nullptr;
}
