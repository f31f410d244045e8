/*
 * Derives from a judging's results the instance to show, the line that replays it, the wording of
 * the seed, the scores and the first failed group. The field seed_shown steers both the replay
 * line and the seed's wording, and for_student sets it to hidden in a copy. Scores are summed anew
 * on each call.
 */
#include "reports/results.h"

#include "reports/shell_quote.h"

const std::string& shown_input(const failure_t& f) { return f.shrunk ? f.shrink.text : f.input; }

std::string replay_command(const results_t& r, const failure_t& f) {
  std::string program = shell_quote(r.program);
  for (const auto& a : r.args) program += " " + shell_quote(a);
  // Returns before the prefix and the seed are used, so that the line carries neither.
  if (r.seed_shown == seed_shown_t::hidden)
    return "printf " + printf_quote(shown_input(f)) + " | " + program;
  std::string c = r.replay_prefix;
  const instance_id_t& id = f.id;
  const std::string seed = r.seed_shown == seed_shown_t::file
                               ? " --seed-file " + shell_quote(r.seed_file)
                               : " --seed " + std::to_string(r.seed);
  // With seed 7, random instance 12 of ./solution ends in " --seed 7 --only 12 -- ./solution"; a
  // named instance is found without the seed.
  if (id.origin == origin_t::random)
    c += seed + " --only " + std::to_string(id.index);
  else if (id.origin == origin_t::aimed)
    c += seed + " --only " + instance_file_base(id);
  else
    c += " --only " + shell_quote(id.name);
  return c + " -- " + program;
}

std::string seed_words(const results_t& r) {
  switch (r.seed_shown) {
    case seed_shown_t::number: return "seed " + std::to_string(r.seed);
    case seed_shown_t::file: return "seed from " + r.seed_file;
    case seed_shown_t::hidden: return "";
  }
  return "";
}

results_t for_student(const results_t& r) {
  results_t shown = r;
  shown.seed_shown = seed_shown_t::hidden;
  shown.seed = 0;
  shown.seed_file.clear();
  return shown;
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
  // Only when no failed group carries points is one worth none returned.
  for (const auto& g : groups)
    if (!g.passed) return &g;
  return nullptr;
}
