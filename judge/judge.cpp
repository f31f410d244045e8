#include "judge.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

#include "analysis/budget.h"
#include "command_line.h"
#include "failures.h"
#include "pool.h"
#include "program_hint.h"
#include "reports/report_kinds.h"
#include "reports/results.h"
#include "reports/shell_quote.h"
#include "reports/text_report.h"
#include "running/isolation.h"
#include "running/processor_claim.h"
#include "running/processors.h"
#include "running/program_path.h"
#include "runs.h"
#include "util/clock.h"
#include "util/files.h"
#include "util/interrupt.h"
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

uint64_t random_seed() {
  uint64_t seed = 0;
  for (size_t got = 0; got < sizeof seed;) {
    const ssize_t n = getrandom(reinterpret_cast<char*>(&seed) + got, sizeof seed - got, 0);
    if (n > 0) got += static_cast<size_t>(n);
    if (n < 0 && errno != EINTR)
      return clock_seed() ^ (uint64_t{static_cast<unsigned>(getpid())} << 32);
  }
  return seed;
}

namespace {

// The seed in a seed file's text: a line of a number alone, or "seed N".
bool seed_in(const std::string& text, uint64_t& seed) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.size() == 2 && w[0] == "seed") w.erase(w.begin());
    if (w.size() != 1 || w[0].size() > 20 ||
        w[0].find_first_not_of("0123456789") != std::string::npos)
      continue;
    errno = 0;
    seed = strtoull(w[0].c_str(), nullptr, 10);
    if (errno == 0) return true;
  }
  return false;
}

// Makes the seed file at `path` with a new secret seed, unless another
// judge made it first (a share of the same class): false with the reason.
bool make_seed_file(const std::string& path, std::string& error) {
  const std::string temp = path + ".new-" + std::to_string(getpid());
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  const std::string text = std::to_string(random_seed()) + "\n";
  bool ok = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (fd >= 0) ok = close(fd) == 0 && ok;
  // A link, not a rename: a file another judge made meanwhile stays.
  const bool made = ok && link(temp.c_str(), path.c_str()) == 0;
  if (!made && (!ok || errno != EEXIST)) error = path + ": cannot be made: " + strerror(errno);
  unlink(temp.c_str());
  if (made) print_error("a new seed is in " + path + ", readable by its owner alone: keep it");
  return error.empty();
}

}  // namespace

bool seed_from_file(const std::string& path, uint64_t& seed, std::string& error) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 && errno == ENOENT && !make_seed_file(path, error))
    return false;
  std::string text;
  if (!read_regular_file(path, 4096, text, error)) return false;
  if (seed_in(text, seed)) return true;
  error = path + ": no seed there (a number alone, or a line 'seed N')";
  return false;
}

bool seed_of(const options_t& o, uint64_t& seed, std::string& error) {
  seed = o.seed_given ? o.seed : clock_seed();
  return o.seed_file.empty() || seed_from_file(o.seed_file, seed, error);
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
  if (o.program_dir.empty()) {
    // One program: a script's folder is shown with it (a module beside
    // it), but never the judge's own reports.
    s.sandbox.program_dir =
        script_folder(o.program.find('/') == std::string::npos ? "" : program, o.args);
    s.sandbox.script_folder = true;
    for (const auto& k : report_kinds())
      if (k.path && !real_path(o.reports.*k.path).empty())
        s.sandbox.never_placed.push_back(real_path(o.reports.*k.path));
  }
  if (o.run_uid) s.run_uid = o.run_uid;
  // What the judge writes and reads of the grader's own.
  for (const auto& k : report_kinds())
    if (k.path && !(o.reports.*k.path).empty() && o.reports.*k.path != standard_output)
      s.private_paths.push_back(o.reports.*k.path);
  for (const std::string* p : {&o.out_dir, &o.class_dir, &o.seed_file})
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
  std::unique_ptr<pool_t> pool = start_pool(setup, jobs, o.spread ? "" : processor_claims_folder(),
                                            o.sandbox == sandbox_kind_t::automatic, missing, error);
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
  if (!o.seed_file.empty()) {
    // A seed in a file is named by its file, never shown.
    r.seed_shown = seed_shown_t::file;
    r.seed_file = std::filesystem::absolute(o.seed_file).lexically_normal().string();
  }
  r.count = instances.random;
  r.reveal = o.reveal;
  r.one_instance = o.only_given;
  r.replay_prefix = shell_quote(o.invoked_as) + replay_options(o);
  r.limits = limits_of(o);
  runs_t runs;
  auto finish = [&](const std::string& error) {
    r.error = error;
    if (runs.scores.size() != instances.named()) runs.scores.assign(instances.named(), {});
    r.groups = score_groups(judging.groups, judging.group_of, runs.scores, r.fails_every_input);
    r.faults = faults_behind(judging.groups, judging.group_of, runs.scores, r.groups);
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

int run_judge(const options_t& given) {
  options_t o = given;
  o.progress_lines = true;
  std::string error;
  uint64_t seed = 0;
  judging_t judging;
  if (!seed_of(o, seed, error) || !prepare_judging(o, seed, judging, error))
    return setup_error(error);
  if (!o.group.empty() && std::none_of(judging.groups.begin(), judging.groups.end(),
                                       [&](const group_t& g) { return g.name == o.group; }))
    return setup_error("--group: there is no group " + o.group);
  if (!check_report_paths(o.reports, error)) return setup_error(error);
  // A report on standard output has it to itself; the text goes to standard error.
  FILE* text = report_to_standard_output(o.reports) ? stderr : stdout;
  catch_interrupt();
  results_t r;
  const bool ok = judge_program(o, judging, r, [&](const results_t& setting) {
    print_setting(text, setting, judging.instances.corpus_cases, judging.instances.files,
                  judging.instances.aimed);
  });
  if (!ok) {
    r.error += program_hint(o, r.error);
    setup_error(r.error);
    return write_reports(o, r, 2);
  }
  print_report(text, r);
  if (r.interrupted) {
    if (any_report(o.reports)) print_error("interrupted: no report file written");
    return interrupted_status;
  }
  int status = r.failures.empty() && r.skipped == 0 ? 0 : 1;
  for (const auto& g : r.groups)
    if (g.name == o.group) status = g.passed ? 0 : 1;  // --group NAME: that group's alone
  return write_reports(o, r, status);
}

std::string check_sandbox_text(const options_t& o, bool& complete) {
  std::vector<std::string> dirs;
  for (const auto& d : o.bind_dirs) dirs.push_back(real_path(d).empty() ? d : real_path(d));
  return check_isolation(limits_of(o), dirs, o.run_uid ? o.run_uid : default_run_uid, o.sandbox,
                         complete);
}
