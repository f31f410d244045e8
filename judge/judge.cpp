#include "judge.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "analysis/budget.h"
#include "analysis/diagnosis.h"
#include "analysis/layers.h"
#include "analysis/shrinker.h"
#include "instances/aimed.h"
#include "instances/instances.h"
#include "pool.h"
#include "reports/report_files.h"
#include "reports/results.h"
#include "reports/shell_quote.h"
#include "reports/text_report.h"
#include "running/isolation.h"
#include "running/program_path.h"
#include "util/clock.h"
#include "util/files.h"

int setup_error(const std::string& message) {
  fprintf(stderr, "tamrilo8-hw12k-judge: %s\n", message.c_str());
  return 2;
}

// A seed from the clock keeps the low 32 bits of the nanoseconds: short
// enough to be typed again from the report.
constexpr uint64_t clock_seed_mask = 0xffffffffu;

uint64_t clock_seed() {
  auto ns = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(ns).count()) &
         clock_seed_mask;
}

namespace {

// The isolation that --sandbox asks for.
isolation_want isolation_asked(const options_t& o) {
  switch (o.sandbox) {
    case sandbox_level_t::automatic: return isolation_want::best;
    case sandbox_level_t::strict: return isolation_want::strict;
    case sandbox_level_t::bwrap: return isolation_want::bwrap;
    case sandbox_level_t::user: return isolation_want::user;
    case sandbox_level_t::none: return isolation_want::none;
  }
  return isolation_want::best;
}

limits_t limits_of(const options_t& o) {
  limits_t l;
  l.time_seconds = o.time_limit;
  l.memory_bytes = o.memory_mb << 20;
  l.output_bytes = o.output_mb << 20;
  l.processes = o.process_limit;
  l.place_bytes = o.disk_mb << 20;
  return l;
}

// The workers' setting: the program, the limits, and the isolation asked
// for (by default the best this machine offers). False with the reason
// when what was asked for is not to be had.
bool worker_setup_for(const options_t& o, const std::string& program, worker_setup_t& s,
                      std::vector<std::string>& missing, std::string& error) {
  s.program = program;
  s.argv.push_back(o.program);
  s.argv.insert(s.argv.end(), o.args.begin(), o.args.end());
  s.limits = limits_of(o);
  s.tmp_dir = temp_dir();
  s.sandbox.place_bytes = s.limits.place_bytes;
  if (o.run_uid) s.run_uid = o.run_uid;
  return bind_directories(o.bind_dirs, s.sandbox, error) &&
         choose_isolation(isolation_asked(o), s, missing, error);
}

// The first runs: the first graded instance of each group (inputs that
// are accepted and inputs that are not), else the first few instances.
std::vector<size_t> opening_runs(const judging_t& judging) {
  std::vector<size_t> opening;
  std::vector<bool> seen(judging.groups.size(), false);
  for (size_t i = 0; i < judging.group_of.size(); ++i) {
    const size_t g = judging.group_of[i];
    if (g != SIZE_MAX && !seen[g]) {
      seen[g] = true;
      opening.push_back(i);
    }
  }
  for (size_t i = 0;
       opening.empty() && i < judging.instances.size() && i < runs_to_fail_every_input; ++i)
    opening.push_back(i);
  return opening;
}

// The same wrong outcome on every opening run, whatever the input: the
// outputs alone decide, so that the answer is the same on any machine.
bool fails_alike(const std::vector<judged_t>& runs) {
  if (runs.size() < runs_to_fail_every_input) return false;
  for (const auto& j : runs)
    if (j.verdict == verdict_t::ok || !same_outcome(j.run.outcome, runs[0].run.outcome))
      return false;
  return true;
}

std::string every_input_text(const judged_t& j) {
  const outcome_t& a = j.run.outcome;
  // Its standard error, or else what it writes every time.
  return !a.err.empty() ? first_lines(a.err, every_input_lines)
                        : "(nothing on standard error; on standard output " +
                              (a.out.empty() ? std::string("nothing")
                                             : "\"" + a.out.substr(0, a.out.find('\n')) + "\"") +
                              ", then " + ending_text(a, &j.run) + ")\n";
}

// What the runs of one program found, instance by instance.
struct runs_t {
  std::vector<judged_t> all;  // outputs kept in full only for the first failure of each verdict
  std::vector<char> done;
  std::vector<instance_score_t> scores;
};

// Judges every instance into `runs`: the opening runs together, then the
// rest in parallel; then every run at the time limit again, alone, before
// it counts. The graded instances are all run unless the program fails on
// every input or the cap is reached; the others while `explore_deadline`
// lasts and, after runs at the time limit, not on the larger sizes. "" or
// the error.
std::string judge_instances(const options_t& o, const judging_t& judging, pool_t& pool,
                            double explore_deadline, double cap_deadline, results_t& r,
                            runs_t& runs) {
  const instance_list_t& instances = judging.instances;
  const size_t n = instances.size();
  runs.all.assign(n, judged_t{});
  runs.done.assign(n, 0);
  runs.scores.assign(n, instance_score_t{});
  progress_t progress(n);
  uint64_t judged = 0, failed = 0, timed_out = 0;
  std::vector<size_t> first_of(verdict_count, SIZE_MAX);
  size_t slow_bytes = SIZE_MAX;  // instances this large or larger are too slow to run
  std::vector<std::pair<size_t, bool>> sizes;
  auto graded = [&](size_t i) { return judging.group_of[i] != SIZE_MAX; };
  auto record = [&](size_t i, const std::string& input, const judged_t& j) {
    const layers_t l = judge_layers(j);
    runs.scores[i] = {true, l.accepted, l.content, l.form};
    runs.all[i] = j;
    runs.done[i] = 1;
    ++judged;
    sizes.push_back({input.size(), j.run.time_exceeded});
    if (j.run.time_exceeded && !graded(i) && o.budget > 0 &&
        ++timed_out >= time_limits_before_skipping)
      slow_bytes = slow_input_size(sizes);
    const size_t v = static_cast<size_t>(j.verdict);
    if (j.verdict == verdict_t::ok) {
      runs.all[i].expected = outcome_t{};
      runs.all[i].run.outcome = outcome_t{};
    } else {
      ++failed;
      size_t cut = i;
      if (i < first_of[v]) std::swap(cut, first_of[v]);
      if (cut != SIZE_MAX) {
        cut_outcome(runs.all[cut].expected, outcome_kept_bytes);
        cut_outcome(runs.all[cut].run.outcome, outcome_kept_bytes);
      }
    }
    progress.update(judged, failed);
    return !(o.stop_on_first && j.verdict != verdict_t::ok);
  };
  auto fail = [&](const std::string& error) {
    progress.finish();
    r.judge_fault = pool.reference_failed;
    return pool.cannot_start ? "cannot run " + o.program + ": " + error : error;
  };

  const double start = now();
  std::string error;
  const std::vector<size_t> opening = opening_runs(judging);
  std::vector<std::string> texts;
  for (size_t i : opening) texts.push_back(instances.text(i));
  std::vector<judged_t> first;
  if (!opening.empty() && !pool.judge_batch(texts, first, error)) return fail(error);
  if (!opening.empty()) {
    // Status 126 or 127 and nothing written: the shell's words for a
    // program that could not be started (a script's missing interpreter).
    const outcome_t& a = first[0].run.outcome;
    if (!a.signal && (a.status == 126 || a.status == 127) && a.out.empty() &&
        first[0].expected.status != a.status) {
      progress.finish();
      std::string line = a.err.substr(0, a.err.find('\n'));
      return o.program + " could not run (status " + std::to_string(a.status) +
             (line.empty() ? "" : ": " + visible(line)) + ")";
    }
  }
  // Not run further where a budget asks for economy (always for a class).
  if (o.budget > 0 && fails_alike(first)) {
    r.fails_every_input = true;
    r.every_input_text = every_input_text(first[0]);
  }
  bool more = true;
  for (size_t k = 0; k < opening.size(); ++k) more = record(opening[k], texts[k], first[k]) && more;
  std::vector<size_t> rest;
  for (size_t i = 0, k = 0; i < n; ++i) {
    if (k < opening.size() && opening[k] == i) {
      ++k;
      continue;
    }
    rest.push_back(i);
  }
  uint64_t skipped_for_budget = 0, skipped_for_time = 0, skipped_for_failing = 0,
           skipped_for_cap = 0;
  auto skip = [&](size_t k, const std::string& input) {
    const run_clock_t clock{now(), cap_deadline, explore_deadline, r.fails_every_input, slow_bytes};
    uint64_t* why = nullptr;
    switch (why_not_run(clock, graded(rest[k]), input.size())) {
      case not_run_t::run: return false;
      case not_run_t::fails_every_input: why = &skipped_for_failing; break;
      case not_run_t::cap: why = &skipped_for_cap; break;
      case not_run_t::budget: why = &skipped_for_budget; break;
      case not_run_t::slow: why = &skipped_for_time; break;
    }
    ++*why;
    return true;
  };
  if (more && !rest.empty() &&
      !pool.judge_all(
          rest.size(), [&](size_t k) { return instances.text(rest[k]); },
          [&](size_t k, const std::string& input, const judged_t& j) {
            return record(rest[k], input, j);
          },
          error, skip))
    return fail(error);
  // A run at the time limit counts only when a second run, alone, ends
  // there too: the graded ones always; the others while the budget lasts
  // and until a few were confirmed so (the program is slow).
  uint64_t confirmed = 0;
  for (size_t i = 0; i < n && !r.fails_every_input; ++i) {
    if (!runs.done[i] || runs.all[i].verdict != verdict_t::time_limit) continue;
    if (now() > cap_deadline ||
        (!graded(i) && ((explore_deadline > 0 && now() > explore_deadline) ||
                        confirmed >= time_limits_confirmed_enough)))
      continue;
    std::vector<judged_t> again;
    if (!pool.judge_batch({instances.text(i)}, again, error)) return fail(error);
    ++r.time_limit_reruns;
    confirmed += !graded(i) && again[0].verdict == verdict_t::time_limit;
    if (again[0].verdict != verdict_t::time_limit) {
      --failed;
      --judged;
      record(i, instances.text(i), again[0]);
    }
  }
  progress.finish();
  r.seconds = now() - start;
  r.skipped = skipped_for_budget + skipped_for_time + skipped_for_failing + skipped_for_cap;
  auto count = [](uint64_t k) { return std::to_string(k) + (k == 1 ? " instance" : " instances"); };
  auto add_reason = [&](const std::string& why) {
    r.skip_reason += (r.skip_reason.empty() ? "" : "; ") + why;
  };
  if (skipped_for_failing)
    add_reason(count(skipped_for_failing) + " not run: the program fails on every input");
  if (skipped_for_cap) {
    r.incomplete = true;
    add_reason(count(skipped_for_cap) + " not run: the cap of " + points_text(o.cap) +
               " s was reached");
  }
  if (skipped_for_time)
    add_reason(count(skipped_for_time) + " of " + std::to_string(slow_bytes) +
               " bytes or more not run after " + std::to_string(timed_out) +
               " runs at the time limit");
  if (skipped_for_budget)
    add_reason(count(skipped_for_budget) + " not run: the budget of " + points_text(o.budget) +
               " s was spent");
  // The counts, and per named instance, and the random ones together, for
  // the JUnit report.
  for (size_t i = 0; i < n; ++i) {
    if (!runs.done[i]) continue;
    const judged_t& j = runs.all[i];
    ++r.instances;
    ++r.counts[static_cast<size_t>(j.verdict)];
    if (instances.id(i).origin == origin_t::random) {
      ++r.random_judged;
      r.random_failed += j.verdict != verdict_t::ok;
      r.random_seconds += j.run.wall_seconds;
    } else {
      r.cases.push_back({instances.id(i), j.verdict, j.run.wall_seconds});
    }
  }
  r.stopped_early = o.stop_on_first && failed > 0;
  return "";
}

// Every failing instance into r.failures; the first of each verdict
// (reported) and then, while the budget lasts, the first failure of each
// group that failed, shrunk and diagnosed. The reported ones come first,
// in the order of the verdicts' precedence.
void collect_failures(const options_t& o, const judging_t& judging, pool_t& pool, double deadline,
                      const runs_t& runs, results_t& r) {
  const std::vector<judged_t>& all = runs.all;
  std::vector<size_t> failing;
  for (size_t i = 0; i < all.size(); ++i)
    if (runs.done[i] && all[i].verdict != verdict_t::ok) failing.push_back(i);
  const instance_list_t& instances = judging.instances;
  std::string error;
  auto judge_batch = [&](const std::vector<std::string>& in, std::vector<judged_t>& out) {
    return pool.judge_batch(in, out, error);
  };
  auto judge_one = [&](const std::string& in, judged_t& out) {
    std::vector<judged_t> v;
    if (!pool.judge_batch({in}, v, error)) return false;
    out = v[0];
    return true;
  };
  auto examine = [&](failure_t& f) {
    const verdict_t v = f.judged.verdict;
    f.examined = true;
    if (!o.no_shrink && !r.fails_every_input) {
      const run_t original = f.judged.run;
      auto same = [&](const judged_t& c) { return same_failure(v, original, c.verdict, c.run); };
      // Within what is left of the budget, with a floor of a few runs.
      double bound = shrink_max_seconds(o.time_limit);
      if (deadline > 0) bound = std::min(bound, deadline - now());
      f.shrunk_judged = f.judged;
      f.shrink = shrink(f.input, failing_the_same_way(judge_batch, same, f.shrunk_judged),
                        {static_cast<size_t>(pool.jobs()), shrink_max_runs, bound});
      f.shrunk = f.shrink.text != f.input;
    }
    // Experiments only while the budget lasts.
    const judge_one_t experiments = [&](const std::string& in, judged_t& out) {
      return !(deadline > 0 && now() >= deadline) && judge_one(in, out);
    };
    f.diagnosis = f.shrunk ? diagnose(f.shrink.text, f.shrunk_judged, experiments)
                           : diagnose(f.input, f.judged, experiments);
  };
  std::vector<bool> reported(verdict_count, false);
  for (size_t i : failing) {
    failure_t f;
    f.id = instances.id(i);
    f.input = instances.text(i);
    f.judged = all[i];
    const verdict_t v = f.judged.verdict;
    if (!reported[static_cast<size_t>(v)]) {
      reported[static_cast<size_t>(v)] = true;
      f.reported = true;
      examine(f);
    }
    r.failures.push_back(std::move(f));
  }
  // The first failure of each group, for the group's own report.
  for (const auto& g : r.groups) {
    if (r.fails_every_input || (deadline > 0 && now() > deadline)) break;
    if (g.passed || g.first_failure == SIZE_MAX) continue;
    for (auto& f : r.failures)
      if (failing[static_cast<size_t>(&f - r.failures.data())] == g.first_failure && !f.examined)
        examine(f);
  }
  std::stable_sort(r.failures.begin(), r.failures.end(),
                   [](const failure_t& a, const failure_t& b) {
                     if (a.reported != b.reported) return a.reported;
                     return a.reported && a.judged.verdict < b.judged.verdict;
                   });
}

}  // namespace

int write_reports(const options_t& o, const results_t& r, int status) {
  return write_report_files(
      {o.json_file, o.junit_file, o.gradescope_file, o.prairielearn_file, o.save_dir}, r, status);
}

bool prepare_judging(const options_t& o, uint64_t seed, judging_t& j, std::string& error) {
  j.seed = seed;
  j.groups = default_groups();
  if (!o.groups_file.empty() && !load_group_points(o.groups_file, j.groups, error)) return false;
  // The graded set: every group with points and instances of its own.
  instance_choice_t choice{o.count,      !o.no_corpus, o.cases_dir, o.only,
                           o.only_given, o.per_group,  {}};
  for (const auto& g : j.groups)
    for (const aim_t& a : aims())
      if (g.name == a.name && a.own_instances && g.points > 0) choice.groups.push_back(g.name);
  if (!j.instances.make(choice, seed, error)) return false;
  j.group_of.assign(j.instances.size(), SIZE_MAX);
  for (size_t i = 0; i < j.instances.size(); ++i)
    if (j.instances.id(i).origin == origin_t::aimed)
      j.group_of[i] = group_index(j.groups, j.instances.id(i).name);
  return true;
}

bool judge_program(const options_t& o, const judging_t& judging, results_t& r,
                   const std::function<void(const results_t&)>& started) {
  const double start = now();
  // The budget: runs on the instances that do not score up to its share,
  // shrinking and diagnosis after the runs up to its end (and at least
  // the rest of its share). The cap ends every run, less a run's time
  // for the runs under way.
  const double explore_deadline = o.budget > 0 ? start + o.budget * budget_share_of_runs : 0;
  const double cap_deadline = start + o.cap - limits_of(o).wall_seconds();
  const instance_list_t& instances = judging.instances;
  r.program = o.program;
  r.args = o.args;
  r.seed = judging.seed;
  r.count = instances.random;
  r.reveal = o.reveal;
  r.replay_prefix = shell_quote(o.invoked_as) + replay_options(o);
  r.limits = limits_of(o);
  runs_t runs;
  auto finish = [&](const std::string& error) {
    r.error = error;
    if (runs.scores.size() != instances.size()) runs.scores.assign(instances.size(), {});
    r.groups = score_groups(judging.groups, judging.group_of, runs.scores, r.fails_every_input);
    for (auto& g : r.groups)
      if (g.first_failure != SIZE_MAX)
        g.first_label = instance_label(instances.id(g.first_failure));
    return error.empty();
  };

  std::string error;
  const std::string program = find_program(o.program, error);
  if (program.empty()) return finish(error);
  worker_setup_t setup;
  std::vector<std::string> missing;
  if (!worker_setup_for(o, program, setup, missing, error)) return finish(error);
  long cores = sysconf(_SC_NPROCESSORS_ONLN);
  int jobs = o.jobs ? o.jobs : static_cast<int>(cores > 0 ? cores : 1);
  jobs = static_cast<int>(
      std::min<size_t>(static_cast<size_t>(jobs), std::max<size_t>(instances.size(), 1)));
  std::unique_ptr<pool_t> pool =
      start_pool(setup, jobs, isolation_asked(o) == isolation_want::best, missing, error);
  if (!pool) return finish(error);
  r.jobs = jobs;
  r.sandbox = sandbox_name(setup.sandbox.kind);
  for (const auto& m : missing) r.sandbox_note += (r.sandbox_note.empty() ? "" : "; ") + m;
  r.limits = setup.limits;
  r.memory_resident = setup.cgroup;
  r.processes_limited =
      setup.cgroup || (setup.sandbox.kind == sandbox_kind::bwrap && getuid() != 0);
  if (isolation_asked(o) == isolation_want::best && setup.sandbox.kind == sandbox_kind::none &&
      !setup.sandbox.bwrap.empty())
    r.replay_prefix += " --sandbox none";  // bwrap is there but cannot start
  if (started) started(r);

  error = judge_instances(o, judging, *pool, explore_deadline, cap_deadline, r, runs);
  if (!error.empty()) return finish(error);
  finish("");
  const double budget_left = o.budget * (1 - budget_share_of_runs);
  const double deadline = o.budget > 0 ? std::max(start + o.budget, now() + budget_left) : 0;
  collect_failures(o, judging, *pool, deadline, runs, r);
  r.runs = pool->runs;
  return true;
}

int run_judge(const options_t& o) {
  std::string error;
  const uint64_t seed = o.seed_given ? o.seed : clock_seed();
  judging_t judging;
  if (!prepare_judging(o, seed, judging, error)) return setup_error(error);
  if (!o.group.empty() && std::none_of(judging.groups.begin(), judging.groups.end(),
                                       [&](const group_t& g) { return g.name == o.group; }))
    return setup_error("--group: there is no group " + o.group);
  results_t r;
  const bool ok = judge_program(o, judging, r, [&](const results_t& setting) {
    print_setting(stdout, setting, judging.instances.corpus_cases, judging.instances.files);
  });
  if (!ok) {
    setup_error(r.error);
    return write_reports(o, r, 2);
  }
  print_report(stdout, r);
  int status = r.failures.empty() && r.skipped == 0 ? 0 : 1;
  for (const auto& g : r.groups)
    if (g.name == o.group) status = g.passed ? 0 : 1;  // --group NAME: that group's alone
  return write_reports(o, r, status);
}

std::string check_sandbox_text(const options_t& o, bool& complete) {
  std::vector<std::string> dirs;
  for (const auto& d : o.bind_dirs) dirs.push_back(real_path(d).empty() ? d : real_path(d));
  return check_isolation(limits_of(o), dirs, o.run_uid ? o.run_uid : default_run_uid, complete);
}
