#include "analysis/shrink_passes.h"

#include <functional>
#include <map>
#include <set>
#include <utility>

#include "analysis/structure.h"

namespace {

using candidates_t = std::vector<std::string>;

std::string slice(const std::string& t, span_t s) { return t.substr(s.begin, s.end - s.begin); }

candidates_t global_cuts(const std::string& t) {
  structure_t s = parse_structure(t);
  candidates_t c;
  c.push_back(cut_matrices(t, s, [](size_t& r, size_t& k) { r = k = 1; }));
  if (s.regular) {  // canonical white space
    std::string canon;
    for (const auto& d : s.defs)
      canon += std::string(1, t[d.name_at]) + "=[" +
               matrix_body(t, d, 0, d.rows.size(), 0, d.rows.empty() ? 0 : d.rows[0].size()) +
               "]\n";
    canon += "\n";
    for (const auto& i : s.items) canon += i.c;
    c.push_back(canon + "\n");
  }
  for (const char* v : {"0", "1"}) {
    std::vector<edit_t> edits;
    for (const auto& d : s.defs)
      for (const auto& row : d.rows)
        for (const auto& n : row) edits.push_back({n, v});
    c.push_back(apply_edits(t, edits));
  }
  return c;
}

// The definitions whose letter the expression no longer names, dropped
// (after a cut of terms or factors, the candidate that keeps the rest valid).
std::string prune_unused(const std::string& t) {
  structure_t s = parse_structure(t);
  std::string used;
  for (const auto& i : s.items) used += i.c;
  std::vector<edit_t> edits;
  for (const auto& d : s.defs)
    if (d.name_at != std::string::npos && used.find(t[d.name_at]) == std::string::npos)
      edits.push_back({d.whole, ""});
  return apply_edits(t, edits);
}

// Runs of `n` parts cut at once, n from half the parts down to one
// (the idea of delta debugging): cut(first, last) gives the candidate.
template <typename Cut>
void cut_runs(size_t parts, candidates_t& c, Cut cut) {
  for (size_t n = parts > 1 ? parts / 2 : parts; n >= 1; n /= 2)
    for (size_t i = 0; i + n <= parts; i += n) cut(i, i + n - 1, c);
}

candidates_t drop_definitions(const std::string& t) {
  structure_t s = parse_structure(t);
  candidates_t c;
  c.push_back(prune_unused(t));
  cut_runs(s.defs.size(), c, [&](size_t a, size_t b, candidates_t& out) {
    out.push_back(apply_edits(t, {{{s.defs[a].whole.begin, s.defs[b].whole.end}, ""}}));
  });
  return c;
}

candidates_t drop_terms_and_factors(const std::string& t) {
  structure_t s = parse_structure(t);
  candidates_t c;
  if (!s.expr_regular) return c;
  const auto& it = s.items;
  // Each candidate also without the definitions that it leaves unused.
  auto add = [&](size_t from, size_t to) {
    std::string cut = apply_edits(t, {{{from, to}, ""}});
    c.push_back(prune_unused(cut));
    c.push_back(cut);
  };
  // Terms as ranges of item indices [first, last], names at even indices.
  std::vector<std::pair<size_t, size_t>> terms;
  size_t first = 0;
  for (size_t i = 1; i < it.size(); i += 2)
    if (it[i].c != '*') {
      terms.push_back({first, i - 1});
      first = i + 1;
    }
  terms.push_back({first, it.size() - 1});
  // Runs of terms: with the operator before them, or (from the first term)
  // with the operator after them.
  cut_runs(terms.size(), c, [&](size_t a, size_t b, candidates_t&) {
    if (a > 0)
      add(it[terms[a].first - 1].at, it[terms[b].second].at + 1);
    else if (b + 1 < terms.size())
      add(it[terms[a].first].at, it[terms[b + 1].first].at);
  });
  for (auto [a, b] : terms) {
    for (size_t f = a; f + 2 <= b; f += 2)  // factor at f dropped with the '*' after it
      add(it[f].at, it[f + 2].at);
    if (b > a) add(it[b - 1].at, it[b].at + 1);
  }
  return c;
}

// A size shared by several matrices reduced in all of them at once, so
// that the products and sums that fitted still fit.
candidates_t reduce_sizes(const std::string& t) {
  structure_t s = parse_structure(t);
  std::set<size_t, std::greater<size_t>> sizes;
  for (const auto& d : s.defs)
    if (d.rectangular && !d.rows.empty()) {
      sizes.insert(d.rows.size());
      sizes.insert(d.rows[0].size());
    }
  candidates_t c;
  for (size_t n : sizes) {
    if (n < 2) continue;
    // 1, then halfway up to n - 1, and halfway again: the smallest that
    // still fails is found in a few batches, not one step a batch.
    std::vector<size_t> to = {1};
    for (size_t gap = (n - 1) / 2; gap > 0; gap /= 2) to.push_back(n - gap);
    if (to.back() != n - 1) to.push_back(n - 1);
    for (size_t m : to)
      c.push_back(cut_matrices(t, s, [n, m](size_t& r, size_t& k) {
        if (r == n) r = m;
        if (k == n) k = m;
      }));
  }
  return c;
}

candidates_t cut_rows_and_columns(const std::string& t) {
  structure_t s = parse_structure(t);
  candidates_t c;
  for (const auto& d : s.defs) {
    if (!d.rectangular || d.rows.empty()) continue;
    const size_t rows = d.rows.size(), cols = d.rows[0].size();
    auto keep = [&](size_t r0, size_t r1, size_t c0, size_t c1) {
      c.push_back(apply_edits(t, {{d.body, matrix_body(t, d, r0, r1, c0, c1)}}));
    };
    c.push_back(apply_edits(t, {{d.body, ""}}));
    if (rows > 1) {
      keep(0, rows - 1, 0, cols);
      keep(1, rows, 0, cols);
    }
    if (cols > 1) {
      keep(0, rows, 0, cols - 1);
      keep(0, rows, 1, cols);
    }
  }
  return c;
}

candidates_t small_numbers(const std::string& t) {
  structure_t s = parse_structure(t);
  candidates_t c;
  for (const auto& d : s.defs)
    for (const auto& row : d.rows)
      for (const auto& n : row) {
        std::string v = slice(t, n);
        std::vector<std::string> smaller = {"0", "1"};
        std::string digits = v;
        bool neg = false;
        if (digits[0] == '+' || digits[0] == '-') {
          neg = digits[0] == '-';
          digits.erase(0, 1);
        }
        while (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
        smaller.push_back((neg ? "-" : "") + digits);
        if (digits.size() > 1)
          smaller.push_back((neg ? "-" : "") + digits.substr(0, digits.size() - 1));
        if (neg) smaller.push_back(digits);
        for (const auto& w : smaller)
          if (w != v) c.push_back(apply_edits(t, {{n, w}}));
      }
  return c;
}

candidates_t less_white_space(const std::string& t) {
  candidates_t c;
  for (size_t i = 0; i < t.size();) {
    if (!is_space(t[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < t.size() && is_space(t[j])) ++j;
    std::string run = t.substr(i, j - i);
    c.push_back(apply_edits(t, {{{i, j}, ""}}));
    if (run != " ") c.push_back(apply_edits(t, {{{i, j}, " "}}));
    if (run != "\n" && run.find('\n') != std::string::npos)
      c.push_back(apply_edits(t, {{{i, j}, "\n"}}));
    i = j;
  }
  return c;
}

// The letters renamed A, B, C ... in the order they first appear as names.
candidates_t rename_letters(const std::string& t) {
  structure_t s = parse_structure(t);
  std::vector<size_t> at;
  for (const auto& d : s.defs)
    if (d.name_at != std::string::npos) at.push_back(d.name_at);
  for (const auto& i : s.items)
    if (i.c >= 'A' && i.c <= 'Z') at.push_back(i.at);
  std::map<char, char> to;
  for (size_t p : at)
    if (!to.count(t[p])) to[t[p]] = static_cast<char>('A' + to.size());
  std::string r = t;
  for (size_t p : at) r[p] = to[t[p]];
  return {r};
}

candidates_t drop_lines(const std::string& t) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < t.size();) {
    starts.push_back(i);
    size_t e = t.find('\n', i);
    i = e == std::string::npos ? t.size() : e + 1;
  }
  starts.push_back(t.size());
  candidates_t c;
  cut_runs(starts.size() - 1, c, [&](size_t a, size_t b, candidates_t& out) {
    out.push_back(t.substr(0, starts[a]) + t.substr(starts[b + 1]));
  });
  return c;
}

// Runs of characters, halving their length down to single characters.
candidates_t drop_characters(const std::string& t) {
  candidates_t c;
  cut_runs(t.size(), c, [&](size_t a, size_t b, candidates_t& out) {
    out.push_back(t.substr(0, a) + t.substr(b + 1));
  });
  return c;
}

}  // namespace

const std::vector<shrink_pass_t>& shrink_passes() {
  static const std::vector<shrink_pass_t> passes = {
      global_cuts,   drop_definitions, drop_terms_and_factors, reduce_sizes, cut_rows_and_columns,
      small_numbers, less_white_space, rename_letters,         drop_lines,   drop_characters};
  return passes;
}
