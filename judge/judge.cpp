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
#include "command_line.h"
#include "failures.h"
#include "pool.h"
#include "reports/report_kinds.h"
#include "reports/results.h"
#include "reports/shell_quote.h"
#include "reports/text_report.h"
#include "running/isolation.h"
#include "running/processors.h"
#include "running/program_path.h"
#include "runs.h"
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

}  // namespace

int write_reports(const options_t& o, const results_t& r, int status) {
  return write_report_files(o.reports, r, status);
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
  pool->share_runs(o.run_tokens_read, o.run_tokens_write);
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
                   const std::function<void(const results_t&)>& started,
                   std::atomic<uint64_t>* judged) {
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
    r.faults.clear();
    for (const auto& s : runs.scores)
      if (s.run && !s.content && s.fault != no_fault) r.faults.push_back(s.fault);
    std::sort(r.faults.begin(), r.faults.end());
    r.faults.erase(std::unique(r.faults.begin(), r.faults.end()), r.faults.end());
    for (auto& g : r.groups)
      if (g.first_failure != SIZE_MAX)
        g.first_label = instance_label(instances.id(g.first_failure));
    return error.empty();
  };

  std::string error;
  std::unique_ptr<pool_t> pool = start_workers(o, instances.size(), r, error);
  if (!pool) return finish(error);
  if (started) started(r);

  error = run_instances(o, judging, *pool, {explore_deadline, cap_deadline, judged}, r, runs);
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
