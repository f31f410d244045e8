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
#include "reports/report_kinds.h"
#include "reports/results.h"
#include "reports/shell_quote.h"
#include "reports/text_report.h"
#include "running/isolation.h"
#include "running/processors.h"
#include "running/program_path.h"
#include "util/clock.h"
#include "util/files.h"
#include "util/messages.h"

int setup_error(const std::string& message) {
  print_error(message);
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
  s.sandbox.program_dir = o.program_dir;
  if (o.run_uid) s.run_uid = o.run_uid;
  // What the judge writes and reads of the grader's own.
  for (const auto& k : report_kinds())
    if (k.path && !(o.reports.*k.path).empty()) s.private_paths.push_back(o.reports.*k.path);
  for (const std::string* p : {&o.out_dir, &o.class_dir})
    if (!p->empty()) s.private_paths.push_back(*p);
  return bind_directories(o.bind_dirs, s.sandbox, error) &&
         choose_isolation(o.sandbox, s, missing, error);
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
// lasts and, after runs at the time limit, not on the larger sizes
// (analysis/budget.h decides each).
class instance_runs_t {
 public:
  instance_runs_t(const options_t& o, const judging_t& judging, pool_t& pool,
                  double explore_deadline, double cap_deadline, results_t& r, runs_t& runs)
      : o_(o),
        judging_(judging),
        instances_(judging.instances),
        pool_(pool),
        explore_deadline_(explore_deadline),
        cap_deadline_(cap_deadline),
        r_(r),
        runs_(runs),
        progress_(instances_.size()) {
    const size_t n = instances_.size();
    runs_.all.assign(n, judged_t{});
    runs_.done.assign(n, 0);
    runs_.scores.assign(n, instance_score_t{});
  }

  // "" or the error.
  std::string judge() {
    const double start = now();
    std::vector<size_t> opening = opening_runs(judging_);
    bool more = true;
    std::string error = run_opening(opening, more);
    if (!error.empty()) return error;
    std::vector<size_t> rest;
    for (size_t i = 0, k = 0; i < instances_.size(); ++i) {
      if (k < opening.size() && opening[k] == i) {
        ++k;
        continue;
      }
      rest.push_back(i);
    }
    if (more && !rest.empty() && !run_rest(rest, error)) return fail(error);
    if (!confirm_time_limits(error)) return fail(error);
    progress_.finish();
    r_.seconds = now() - start;
    r_.skipped = skipped_.total();
    if (skipped_.cap) r_.incomplete = true;
    const std::string why = skipped_text(skipped_, o_.cap, o_.budget, slow_bytes_, timed_out_);
    if (!why.empty()) r_.skip_reason += (r_.skip_reason.empty() ? "" : "; ") + why;
    count_verdicts();
    r_.stopped_early = o_.stop_on_first && failed_ > 0;
    return "";
  }

 private:
  bool graded(size_t i) const { return judging_.group_of[i] != SIZE_MAX; }

  // Keeps the run of instance i (the outputs in full only for the first
  // failure of each verdict); false when the judging stops here.
  bool record(size_t i, const std::string& input, const judged_t& j) {
    const layers_t l = judge_layers(j);
    runs_.scores[i] = {true, l.accepted, l.content, l.form};
    runs_.all[i] = j;
    runs_.done[i] = 1;
    ++judged_;
    sizes_.push_back({input.size(), j.run.time_exceeded});
    if (j.run.time_exceeded && !graded(i) && o_.budget > 0 &&
        ++timed_out_ >= time_limits_before_skipping)
      slow_bytes_ = slow_input_size(sizes_);
    const size_t v = static_cast<size_t>(j.verdict);
    if (j.verdict == verdict_t::ok) {
      runs_.all[i].expected = outcome_t{};
      runs_.all[i].run.outcome = outcome_t{};
    } else {
      ++failed_;
      size_t shortened = i;
      if (i < first_of_[v]) std::swap(shortened, first_of_[v]);
      if (shortened != SIZE_MAX) {
        cut_outcome(runs_.all[shortened].expected, outcome_kept_bytes);
        cut_outcome(runs_.all[shortened].run.outcome, outcome_kept_bytes);
      }
    }
    progress_.update(judged_, failed_);
    return !(o_.stop_on_first && j.verdict != verdict_t::ok);
  }

  std::string fail(const std::string& error) {
    progress_.finish();
    r_.judge_fault = pool_.reference_failed;
    return pool_.cannot_start ? "cannot run " + o_.program + ": " + error : error;
  }

  // The opening runs, together; "" or the error. `more` turns false when
  // the judging stops after them.
  std::string run_opening(const std::vector<size_t>& opening, bool& more) {
    std::string error;
    std::vector<std::string> texts;
    for (size_t i : opening) texts.push_back(instances_.text(i));
    std::vector<judged_t> first;
    if (!opening.empty() && !pool_.judge_batch(texts, first, error)) return fail(error);
    if (!opening.empty()) {
      // Status 126 or 127 and nothing written: the shell's words for a
      // program that could not be started (a script's missing interpreter).
      const outcome_t& a = first[0].run.outcome;
      if (!a.signal && (a.status == 126 || a.status == 127) && a.out.empty() &&
          first[0].expected.status != a.status) {
        progress_.finish();
        std::string line = a.err.substr(0, a.err.find('\n'));
        return o_.program + " could not run (status " + std::to_string(a.status) +
               (line.empty() ? "" : ": " + visible(line)) + ")";
      }
    }
    // Not run further where a budget asks for economy (always for a class).
    if (o_.budget > 0 && fails_alike(first)) {
      r_.fails_every_input = true;
      r_.every_input_text = every_input_text(first[0]);
    }
    for (size_t k = 0; k < opening.size(); ++k)
      more = record(opening[k], texts[k], first[k]) && more;
    return "";
  }

  // The instances after the opening ones, in parallel, as far as the
  // budget and the cap allow.
  bool run_rest(const std::vector<size_t>& rest, std::string& error) {
    auto skip = [&](size_t k, const std::string& input) {
      const run_clock_t clock{now(), cap_deadline_, explore_deadline_, r_.fails_every_input,
                              slow_bytes_};
      const not_run_t why = why_not_run(clock, graded(rest[k]), input.size());
      skipped_.note(why);
      return why != not_run_t::run;
    };
    return pool_.judge_all(
        rest.size(), [&](size_t k) { return instances_.text(rest[k]); },
        [&](size_t k, const std::string& input, const judged_t& j) {
          return record(rest[k], input, j);
        },
        error, skip);
  }

  // A run at the time limit counts only when a second run, alone, ends
  // there too.
  bool confirm_time_limits(std::string& error) {
    uint64_t confirmed = 0;
    for (size_t i = 0; i < instances_.size() && !r_.fails_every_input; ++i) {
      if (!runs_.done[i] || runs_.all[i].verdict != verdict_t::time_limit) continue;
      const run_clock_t clock{now(), cap_deadline_, explore_deadline_, false, slow_bytes_};
      if (!confirm_time_limit(clock, graded(i), confirmed)) continue;
      std::vector<judged_t> again;
      if (!pool_.judge_batch({instances_.text(i)}, again, error)) return false;
      ++r_.time_limit_reruns;
      confirmed += !graded(i) && again[0].verdict == verdict_t::time_limit;
      if (again[0].verdict != verdict_t::time_limit) {
        --failed_;
        --judged_;
        record(i, instances_.text(i), again[0]);
      }
    }
    return true;
  }

  // The counts, and per named instance, and the random ones together, for
  // the JUnit report.
  void count_verdicts() {
    for (size_t i = 0; i < instances_.size(); ++i) {
      if (!runs_.done[i]) continue;
      const judged_t& j = runs_.all[i];
      ++r_.instances;
      ++r_.counts[static_cast<size_t>(j.verdict)];
      if (instances_.id(i).origin == origin_t::random) {
        ++r_.random_judged;
        r_.random_failed += j.verdict != verdict_t::ok;
        r_.random_seconds += j.run.wall_seconds;
      } else {
        r_.cases.push_back({instances_.id(i), j.verdict, j.run.wall_seconds});
      }
    }
  }

  const options_t& o_;
  const judging_t& judging_;
  const instance_list_t& instances_;
  pool_t& pool_;
  const double explore_deadline_, cap_deadline_;
  results_t& r_;
  runs_t& runs_;
  progress_t progress_;
  uint64_t judged_ = 0, failed_ = 0, timed_out_ = 0;
  std::vector<size_t> first_of_ = std::vector<size_t>(verdict_count, SIZE_MAX);
  size_t slow_bytes_ = SIZE_MAX;  // instances this large or larger are too slow to run
  std::vector<std::pair<size_t, bool>> sizes_;
  skipped_t skipped_;
};

// Shrinks (unless --no-shrink, or the program fails on every input) and
// diagnoses one failure, within the budget up to `deadline`.
void examine(const options_t& o, pool_t& pool, double deadline, const results_t& r, failure_t& f) {
  std::string error;
  auto judge_batch = [&](const std::vector<std::string>& in, std::vector<judged_t>& out) {
    return pool.judge_batch(in, out, error);
  };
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
    if (deadline > 0 && now() >= deadline) return false;
    std::vector<judged_t> one;
    if (!pool.judge_batch({in}, one, error)) return false;
    out = one[0];
    return true;
  };
  f.diagnosis = f.shrunk ? diagnose(f.shrink.text, f.shrunk_judged, experiments)
                         : diagnose(f.input, f.judged, experiments);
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
  std::vector<bool> reported(verdict_count, false);
  for (size_t i : failing) {
    failure_t f;
    f.id = judging.instances.id(i);
    f.input = judging.instances.text(i);
    f.judged = all[i];
    const verdict_t v = f.judged.verdict;
    if (!reported[static_cast<size_t>(v)]) {
      reported[static_cast<size_t>(v)] = true;
      f.reported = true;
      examine(o, pool, deadline, r, f);
    }
    r.failures.push_back(std::move(f));
  }
  // The first failure of each group, for the group's own report.
  for (const auto& g : r.groups) {
    if (r.fails_every_input || (deadline > 0 && now() > deadline)) break;
    if (g.passed || g.first_failure == SIZE_MAX) continue;
    for (auto& f : r.failures)
      if (failing[static_cast<size_t>(&f - r.failures.data())] == g.first_failure && !f.examined)
        examine(o, pool, deadline, r, f);
  }
  std::stable_sort(r.failures.begin(), r.failures.end(),
                   [](const failure_t& a, const failure_t& b) {
                     if (a.reported != b.reported) return a.reported;
                     return a.reported && verdict_before(a.judged.verdict, b.judged.verdict);
                   });
}

}  // namespace

int write_reports(const options_t& o, const results_t& r, int status) {
  return write_report_files(o.reports, r, status);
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
      if (g.name == a.name && a.make && g.points > 0) choice.groups.push_back(g.name);
  if (!j.instances.make(choice, seed, error)) return false;
  j.group_of.assign(j.instances.size(), SIZE_MAX);
  for (size_t i = 0; i < j.instances.size(); ++i)
    if (j.instances.id(i).origin == origin_t::aimed)
      j.group_of[i] = group_index(j.groups, j.instances.id(i).name);
  return true;
}

namespace {

// Finds the program and starts the workers for it, with the isolation
// asked for; the setting they run in into r. Null with the reason when
// they cannot start.
std::unique_ptr<pool_t> start_workers(const options_t& o, size_t instance_count, results_t& r,
                                      std::string& error) {
  const std::string program = find_program(o.program, error);
  if (program.empty()) return nullptr;
  worker_setup_t setup;
  std::vector<std::string> missing;
  if (!worker_setup_for(o, program, setup, missing, error)) return nullptr;
  // One worker per processor the judge may use, unless --jobs says.
  const processors_t processors = usable_processors();
  int jobs = o.jobs ? o.jobs : processors.count;
  if (!o.jobs) r.jobs_by = std::string("the processors the judge may use, by ") + processors.by;
  if (static_cast<size_t>(jobs) > std::max<size_t>(instance_count, 1)) {
    jobs = static_cast<int>(std::max<size_t>(instance_count, 1));
    r.jobs_by = "one per instance";
  }
  std::unique_ptr<pool_t> pool =
      start_pool(setup, jobs, o.sandbox == sandbox_kind_t::automatic, missing, error);
  if (!pool) return nullptr;
  r.jobs = jobs;
  r.sandbox = sandbox_name(setup.sandbox.kind);
  for (const auto& m : missing) r.sandbox_note += (r.sandbox_note.empty() ? "" : "; ") + m;
  r.limits = setup.limits;
  r.memory_resident = setup.cgroup;
  r.processes_limited = processes_limited(setup);
  if (o.sandbox == sandbox_kind_t::automatic && setup.sandbox.kind != sandbox_kind_t::bwrap &&
      !setup.sandbox.bwrap.empty())  // bwrap is there but cannot start
    r.replay_prefix += std::string(" --sandbox ") + sandbox_name(setup.sandbox.kind);
  return pool;
}

}  // namespace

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
  std::unique_ptr<pool_t> pool = start_workers(o, instances.size(), r, error);
  if (!pool) return finish(error);
  if (started) started(r);

  error = instance_runs_t(o, judging, *pool, explore_deadline, cap_deadline, r, runs).judge();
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
