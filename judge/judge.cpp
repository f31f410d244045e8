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
#include "analysis/shrinker.h"
#include "instances/instances.h"
#include "pool.h"
#include "reports/json_report.h"
#include "reports/junit_report.h"
#include "reports/platform_results.h"
#include "reports/results.h"
#include "reports/save.h"
#include "reports/shell_quote.h"
#include "reports/text_report.h"
#include "running/isolation.h"
#include "running/program_path.h"

namespace {

int setup_error(const std::string& message) {
  fprintf(stderr, "tamrilo8-hw12k-judge: %s\n", message.c_str());
  return 2;
}

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

uint64_t clock_seed() {
  auto ns = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(ns).count()) &
         0xffffffffu;
}

namespace {

isolation_want wanted(const options_t& o) {
  if (o.sandbox == "strict") return isolation_want::strict;
  if (o.sandbox == "bwrap") return isolation_want::bwrap;
  if (o.sandbox == "none") return isolation_want::none;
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
  const char* tmp = getenv("TMPDIR");
  s.tmp_dir = tmp && *tmp ? tmp : "/tmp";
  s.sandbox.place_bytes = s.limits.place_bytes;
  return bind_directories(o.bind_dirs, s.sandbox, error) &&
         choose_isolation(wanted(o), s, missing, error);
}

// Judges every instance into `all` (the failing ones listed in order in
// `failing`) and counts them in r, within the budget. The first instance
// goes alone, so that a program that cannot run at all is one setup
// error. "" or the error.
std::string judge_instances(const options_t& o, const instance_list_t& instances, pool_t& pool,
                            double deadline, results_t& r, std::vector<judged_t>& all,
                            std::vector<size_t>& failing, std::vector<char>& done) {
  const size_t n = instances.size();
  all.assign(n, judged_t{});
  done.assign(n, 0);
  progress_t progress(n);
  // The outputs are kept in full only for the first failure of each verdict
  // so far (a thousand runs stopped at the output limit would otherwise
  // fill the memory); of agreeing runs nothing is kept.
  std::vector<size_t> first_of(verdict_count, SIZE_MAX);
  // With a budget, a program that fails on every input or runs into the
  // time limit again and again is not run on every instance.
  const bool budgeted = o.budget > 0;
  uint64_t timed_out = 0, failed_alike = 0;
  size_t slow_bytes = SIZE_MAX;                // instances this large or larger are too slow to run
  std::vector<std::pair<size_t, bool>> sizes;  // of every run so far
  outcome_t first_failure;
  auto record = [&](size_t i, const std::string& input, const judged_t& j) {
    all[i] = j;
    done[i] = 1;
    ++r.instances;
    const size_t v = static_cast<size_t>(j.verdict);
    ++r.counts[v];
    sizes.push_back({input.size(), j.run.time_exceeded});
    if (j.run.time_exceeded && budgeted && ++timed_out >= time_limits_before_skipping)
      slow_bytes = slow_input_size(sizes);
    // The same failure on each of the first runs, whatever the input.
    if (budgeted && r.instances <= runs_to_fail_every_input && j.verdict != verdict_t::ok &&
        (r.instances == 1 ||
         (failed_alike == r.instances - 1 && same_outcome(first_failure, j.run.outcome)))) {
      if (r.instances == 1) first_failure = j.run.outcome;
      if (++failed_alike == runs_to_fail_every_input) {
        r.fails_every_input = true;
        const outcome_t& a = j.run.outcome;
        // Its standard error, or else what it writes every time.
        r.every_input_text =
            !a.err.empty() ? first_lines(a.err, every_input_lines)
                           : "(nothing on standard error; on standard output " +
                                 (a.out.empty() ? std::string("nothing")
                                                : "\"" + a.out.substr(0, a.out.find('\n')) + "\"") +
                                 ", then " + ending_text(a, &j.run) + ")\n";
      }
    }
    if (j.verdict == verdict_t::ok) {
      all[i].expected = outcome_t{};
      all[i].run.outcome = outcome_t{};
    } else {
      failing.push_back(i);
      size_t cut = i;
      if (i < first_of[v]) std::swap(cut, first_of[v]);
      if (cut != SIZE_MAX) {
        cut_outcome(all[cut].expected, outcome_kept_bytes);
        cut_outcome(all[cut].run.outcome, outcome_kept_bytes);
      }
    }
    progress.update(r.instances, failing.size());
    return !(o.stop_on_first && j.verdict != verdict_t::ok);
  };
  // Instances not run, counted by the reason.
  uint64_t skipped_for_budget = 0, skipped_for_time = 0, skipped_for_failing = 0;
  auto skip = [&](size_t, const std::string& input) {
    uint64_t* why = r.fails_every_input                ? &skipped_for_failing
                    : deadline > 0 && now() > deadline ? &skipped_for_budget
                    : input.size() >= slow_bytes       ? &skipped_for_time
                                                       : nullptr;
    if (why) ++*why;
    return why != nullptr;
  };
  const double start = now();
  std::string error;
  std::vector<judged_t> first;
  if (n > 0 && !pool.judge_batch({instances.text(0)}, first, error)) {
    progress.finish();
    return pool.cannot_start ? "cannot run " + o.program + ": " + error : error;
  }
  if (n > 0) {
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
  bool more = n == 0 || record(0, instances.text(0), first[0]);
  if (more && n > 1 &&
      !pool.judge_all(
          n - 1, [&](size_t i) { return instances.text(i + 1); },
          [&](size_t i, const std::string& input, const judged_t& j) {
            return record(i + 1, input, j);
          },
          error, [&](size_t i, const std::string& input) { return skip(i + 1, input); })) {
    progress.finish();
    return pool.cannot_start ? "cannot run " + o.program + ": " + error : error;
  }
  progress.finish();
  r.seconds = now() - start;
  r.stopped_early = o.stop_on_first && !failing.empty();
  r.skipped = skipped_for_budget + skipped_for_time + skipped_for_failing;
  auto count = [](uint64_t k) { return std::to_string(k) + (k == 1 ? " instance" : " instances"); };
  if (skipped_for_failing)
    r.skip_reason = count(skipped_for_failing) + " not run: the program fails on every input";
  if (skipped_for_time)
    r.skip_reason += std::string(r.skip_reason.empty() ? "" : "; ") + count(skipped_for_time) +
                     " of " + std::to_string(slow_bytes) + " bytes or more not run after " +
                     std::to_string(timed_out) + " runs at the time limit";
  if (skipped_for_budget) {
    char b[32];
    snprintf(b, sizeof b, "%g", o.budget);
    r.skip_reason += std::string(r.skip_reason.empty() ? "" : "; ") + count(skipped_for_budget) +
                     " not run: the budget of " + b + " s was spent";
  }
  std::sort(failing.begin(), failing.end());
  // Per named instance, and the random ones together, for the JUnit report.
  for (size_t i = 0; i < n; ++i) {
    if (!done[i]) continue;
    if (instances.id(i).origin == origin_t::random) {
      ++r.random_judged;
      r.random_failed += all[i].verdict != verdict_t::ok;
      r.random_seconds += all[i].run.wall_seconds;
    } else {
      r.cases.push_back({instances.id(i), all[i].verdict, all[i].run.wall_seconds});
    }
  }
  return "";
}

// Every failing instance into r.failures; the first of each verdict
// (reported) and then, while the budget lasts, the first of each group,
// shrunk and diagnosed. The reported ones come first, in the order of the
// verdicts' precedence.
void collect_failures(const options_t& o, const judging_t& judging, pool_t& pool, double deadline,
                      const std::vector<judged_t>& all, const std::vector<size_t>& failing,
                      results_t& r) {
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
  std::vector<bool> group_seen(judging.groups.size(), false);
  for (auto& f : r.failures) {
    if (r.fails_every_input || (deadline > 0 && now() > deadline)) break;
    const size_t i = static_cast<size_t>(&f - r.failures.data());
    const size_t g = judging.group_of[failing[i]];
    if (group_seen[g]) continue;
    group_seen[g] = true;
    if (!f.examined) examine(f);
  }
  std::stable_sort(r.failures.begin(), r.failures.end(),
                   [](const failure_t& a, const failure_t& b) {
                     if (a.reported != b.reported) return a.reported;
                     return a.reported && a.judged.verdict < b.judged.verdict;
                   });
}

}  // namespace

int write_reports(const options_t& o, const results_t& r, int status) {
  auto write = [&](const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "wb");
    bool ok = f && fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f && fclose(f) != 0) ok = false;
    if (!ok) {
      fprintf(stderr, "tamrilo8-hw12k-judge: %s: %s\n", path.c_str(), strerror(errno));
      status = 2;
    }
  };
  if (!o.json_file.empty()) write(o.json_file, json_report(r));
  if (!o.junit_file.empty()) write(o.junit_file, junit_report(r));
  if (!o.gradescope_file.empty()) write(o.gradescope_file, gradescope_results(r));
  if (!o.prairielearn_file.empty()) write(o.prairielearn_file, prairielearn_results(r));
  std::string error;
  if (!o.save_dir.empty() && !save_failures(o.save_dir, r, error)) {
    fprintf(stderr, "tamrilo8-hw12k-judge: %s\n", error.c_str());
    status = 2;
  }
  return status;
}

bool prepare_judging(const options_t& o, uint64_t seed, judging_t& j, std::string& error) {
  j.seed = seed;
  j.groups = default_groups();
  if (!o.groups_file.empty() && !load_group_points(o.groups_file, j.groups, error)) return false;
  if (!j.instances.make({o.count, !o.no_corpus, o.cases_dir, o.only, o.only_given}, seed, error))
    return false;
  // Each instance's group, told by reading it: on every processor at once.
  const size_t n = j.instances.size();
  j.group_of.resize(n);
  const size_t threads =
      std::max<size_t>(1, std::min<size_t>(std::thread::hardware_concurrency(), 16));
  std::vector<std::thread> readers;
  for (size_t t = 0; t < threads; ++t)
    readers.emplace_back([&j, n, t, threads] {
      for (size_t i = t; i < n; i += threads) {
        const instance_id_t& id = j.instances.id(i);
        j.group_of[i] = group_index(j.groups, id.origin == origin_t::corpus
                                                  ? corpus_case_group(id.name)
                                                  : instance_group(j.instances.text(i)));
      }
    });
  for (auto& r : readers) r.join();
  return true;
}

bool judge_program(const options_t& o, const judging_t& judging, results_t& r,
                   const std::function<void(const results_t&)>& started) {
  const double start = now();
  // The budget: runs on instances up to its share, shrinking and
  // diagnosis after them up to its end, less a run's time limit for the
  // runs under way.
  const double deadline = o.budget > 0 ? start + o.budget - o.time_limit : 0;
  const double runs_deadline =
      o.budget > 0 ? start + std::max(o.budget * budget_share_of_runs - o.time_limit, o.budget / 2)
                   : 0;
  const instance_list_t& instances = judging.instances;
  r.program = o.program;
  r.args = o.args;
  r.seed = judging.seed;
  r.count = instances.random;
  r.reveal = o.reveal;
  r.replay_prefix = shell_quote(o.invoked_as) + replay_options(o);
  r.limits = limits_of(o);
  // Until the program runs, every instance counts as not run.
  std::vector<instance_state> state(instances.size(), instance_state::skipped);
  auto finish = [&](const std::string& error) {
    r.error = error;
    r.groups = score_groups(judging.groups, judging.group_of, state,
                            r.counts[static_cast<size_t>(verdict_t::time_limit)]);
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
      start_pool(setup, jobs, wanted(o) == isolation_want::best, missing, error);
  if (!pool) return finish(error);
  r.jobs = jobs;
  r.sandbox = sandbox_name(setup.sandbox.kind);
  for (const auto& m : missing) r.sandbox_note += (r.sandbox_note.empty() ? "" : "; ") + m;
  r.limits = setup.limits;
  r.memory_resident = setup.cgroup;
  r.processes_limited =
      setup.cgroup || (setup.sandbox.kind == sandbox_kind::bwrap && getuid() != 0);
  if (wanted(o) == isolation_want::best && setup.sandbox.kind == sandbox_kind::none &&
      !setup.sandbox.bwrap.empty())
    r.replay_prefix += " --sandbox none";  // bwrap is there but cannot start
  if (started) started(r);

  std::vector<judged_t> all;
  std::vector<size_t> failing;
  std::vector<char> done;
  error = judge_instances(o, instances, *pool, runs_deadline, r, all, failing, done);
  if (!error.empty()) return finish(error);
  collect_failures(o, judging, *pool, deadline, all, failing, r);
  r.runs = pool->runs;
  for (size_t i = 0; i < instances.size(); ++i)
    if (done[i])
      state[i] = all[i].verdict == verdict_t::ok ? instance_state::agreed : instance_state::failed;
  return finish("");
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
  return check_isolation(limits_of(o), dirs, complete);
}
