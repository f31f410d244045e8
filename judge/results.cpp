/*
 * Quotes words for the shell, builds the command that judges one instance again, and sums the
 * groups' points. The command puts "--" before the program, so that the program's arguments are
 * not read as the judge's options.
 */
#include "results.h"

#include <cctype>

std::string shell_quote(const std::string& word) {
  // An empty word is not plain, or it would vanish from the command.
  bool plain = !word.empty();
  for (char c : word)
    plain = plain && (isalnum(static_cast<unsigned char>(c)) || std::string("-_./=:+,@%").find(c) != std::string::npos);
  if (plain) return word;
  std::string q = "'";
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string replay_command(const results_t& r, const instance_id_t& id) {
  std::string c = r.replay_prefix;
  // A random instance is found again by seed and index, any other by its name.
  if (id.origin == origin_t::random) c += " --seed " + std::to_string(r.seed) + " --only " + std::to_string(id.index);
  else c += " --only " + shell_quote(id.name);
  c += " --";
  c += " " + shell_quote(r.program);
  for (const auto& a : r.args) c += " " + shell_quote(a);
  return c;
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

// Groups worth points come first; one worth nothing is returned only when no other failed.
const group_result_t* results_t::first_failed_group() const {
  for (const auto& g : groups)
    if (!g.passed && g.max_points > 0) return &g;
  for (const auto& g : groups)
    if (!g.passed) return &g;
  return nullptr;
}
