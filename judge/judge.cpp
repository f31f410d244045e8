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

#include "analysis/diagnosis.h"
#include "instances/instances.h"
#include "reports/json_report.h"
#include "reports/junit_report.h"
#include "pool.h"
#include "running/isolation.h"
#include "running/program_path.h"
#include "reports/text_report.h"
#include "reports/results.h"
#include "reports/save.h"
#include "analysis/shrinker.h"

namespace {

int setup_error(const std::string& message) {
  fprintf(stderr, "tamrilo8-hw12k-judge: %s\n", message.c_str());
  return 2;
}

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

uint64_t clock_seed() {
  auto ns = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(ns).count()) &
         0xffffffffu;
}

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
  for (const auto& d : o.bind_dirs) {
    const std::string r = real_path(d);
    struct stat st;
    if (r.empty() || stat(r.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      error = "--bind " + d + ": not a directory";
      return false;
    }
    s.sandbox.bind_dirs.push_back(r);
  }
  return choose_isolation(wanted(o), s, missing, error);
}

// Starts the workers. Where bwrap was taken by default and cannot start
// (no namespaces allowed here, say), warns and starts them without it.
std::unique_ptr<pool_t> start_pool(const options_t& o, worker_setup_t& s, int jobs,
                                   std::vector<std::string>& missing, std::string& error) {
  auto pool = std::make_unique<pool_t>(s, jobs);
  if (pool->start(error)) return pool;
  if (s.sandbox.kind != sandbox_kind::bwrap || wanted(o) != isolation_want::best) {
    error = "cannot start the runner: " + (s.sandbox.kind == sandbox_kind::bwrap ? bwrap_hint(error) : error);
    return nullptr;
  }
  fprintf(stderr, "tamrilo8-hw12k-judge: warning: bwrap cannot start here, running without a sandbox: %s\n",
          bwrap_hint(error).c_str());
  missing.insert(missing.begin(), "bwrap cannot start here: " + error);
  s.sandbox.kind = sandbox_kind::none;
  pool = std::make_unique<pool_t>(s, jobs);
  if (pool->start(error)) return pool;
  error = "cannot start the runner: " + error;
  return nullptr;
}

// Judges every instance into `all` (the failing ones listed in order in
// `failing`) and counts them in r. The first instance goes alone, so that a
// program that cannot run at all is one setup error. "" or the error.
std::string judge_instances(const options_t& o, const instance_list_t& instances, pool_t& pool,
                            results_t& r, std::vector<judged_t>& all, std::vector<size_t>& failing) {
  const size_t n = instances.size();
  all.assign(n, judged_t{});
  std::vector<char> done(n, 0);
  progress_t progress(n);
  // The outputs are kept in full only for the first failure of each verdict
  // so far (a thousand runs stopped at the output limit would otherwise
  // fill the memory); of agreeing runs nothing is kept.
  std::vector<size_t> first_of(verdict_count, SIZE_MAX);
  auto record = [&](size_t i, const judged_t& j) {
    all[i] = j;
    done[i] = 1;
    ++r.instances;
    const size_t v = static_cast<size_t>(j.verdict);
    ++r.counts[v];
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
  bool more = n == 0 || record(0, first[0]);
  if (more && n > 1 &&
      !pool.judge_all(
          n - 1, [&](size_t i) { return instances.text(i + 1); },
          [&](size_t i, const std::string&, const judged_t& j) { return record(i + 1, j); }, error)) {
    progress.finish();
    return pool.cannot_start ? "cannot run " + o.program + ": " + error : error;
  }
  progress.finish();
  r.seconds = now() - start;
  r.stopped_early = o.stop_on_first && !failing.empty();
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

// Every failing instance into r.failures; the first of each verdict shrunk
// and diagnosed. Those come first, in the order of the verdicts' precedence.
void collect_failures(const options_t& o, const instance_list_t& instances, pool_t& pool,
                      const std::vector<judged_t>& all, const std::vector<size_t>& failing,
                      results_t& r) {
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
      if (!o.no_shrink) {
        const run_t original = f.judged.run;
        auto same = [&](const judged_t& c) { return same_failure(v, original, c.verdict, c.run); };
        f.shrunk_judged = f.judged;
        f.shrink = shrink(f.input, failing_the_same_way(judge_batch, same, f.shrunk_judged),
                          {static_cast<size_t>(pool.jobs()), shrink_max_runs, shrink_max_seconds(o.time_limit)});
        f.shrunk = f.shrink.text != f.input;
      }
      f.diagnosis = f.shrunk ? diagnose(f.shrink.text, f.shrunk_judged, judge_one)
                             : diagnose(f.input, f.judged, judge_one);
    }
    r.failures.push_back(std::move(f));
  }
  std::stable_sort(r.failures.begin(), r.failures.end(), [](const failure_t& a, const failure_t& b) {
    if (a.reported != b.reported) return a.reported;
    return a.reported && a.judged.verdict < b.judged.verdict;
  });
}

// The report files asked for; 2 when one cannot be written, else `status`.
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
  std::string error;
  if (!o.save_dir.empty() && !save_failures(o.save_dir, r, error)) {
    fprintf(stderr, "tamrilo8-hw12k-judge: %s\n", error.c_str());
    status = 2;
  }
  return status;
}

}  // namespace

int run_judge(const options_t& o) {
  std::string error;
  const std::string program = find_program(o.program, error);
  if (program.empty()) return setup_error(error);
  const uint64_t seed = o.seed_given ? o.seed : clock_seed();
  instance_list_t instances;
  if (!instances.make(o, seed, error)) return setup_error(error);

  worker_setup_t setup;
  std::vector<std::string> missing;
  if (!worker_setup_for(o, program, setup, missing, error)) return setup_error(error);
  long cores = sysconf(_SC_NPROCESSORS_ONLN);
  int jobs = o.jobs ? o.jobs : static_cast<int>(cores > 0 ? cores : 1);
  jobs = static_cast<int>(std::min<size_t>(static_cast<size_t>(jobs), std::max<size_t>(instances.size(), 1)));
  std::unique_ptr<pool_t> pool = start_pool(o, setup, jobs, missing, error);
  if (!pool) return setup_error(error);

  results_t r;
  r.program = o.program;
  r.args = o.args;
  r.seed = seed;
  r.count = instances.random;
  r.jobs = jobs;
  r.sandbox = sandbox_name(setup.sandbox.kind);
  for (const auto& m : missing) r.sandbox_note += (r.sandbox_note.empty() ? "" : "; ") + m;
  r.limits = setup.limits;
  r.memory_resident = setup.cgroup;
  r.processes_limited = setup.cgroup || (setup.sandbox.kind == sandbox_kind::bwrap && getuid() != 0);
  r.replay_prefix = "tamrilo8-hw12k-judge" + replay_options(o);
  if (wanted(o) == isolation_want::best && setup.sandbox.kind == sandbox_kind::none && !setup.sandbox.bwrap.empty())
    r.replay_prefix += " --sandbox none";  // bwrap is there but cannot start
  print_setting(stdout, r, instances.corpus_cases, instances.files);

  std::vector<judged_t> all;
  std::vector<size_t> failing;
  error = judge_instances(o, instances, *pool, r, all, failing);
  if (!error.empty()) return setup_error(error);
  collect_failures(o, instances, *pool, all, failing, r);
  r.runs = pool->runs;
  pool.reset();
  print_report(stdout, r);
  return write_reports(o, r, failing.empty() ? 0 : 1);
}

std::string check_sandbox_text(const options_t& o, bool& complete) {
  std::vector<std::string> dirs;
  for (const auto& d : o.bind_dirs) dirs.push_back(real_path(d).empty() ? d : real_path(d));
  return check_isolation(limits_of(o), dirs, complete);
}
