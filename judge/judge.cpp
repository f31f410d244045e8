#include "judge.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "corpus.h"
#include "diagnosis.h"
#include "generator.h"
#include "json_report.h"
#include "junit_report.h"
#include "pool.h"
#include "report.h"
#include "results.h"
#include "save.h"
#include "shrinker.h"

namespace {

int setup_error(const std::string& message) {
  fprintf(stderr, "tamrilo8-hw12k-judge: %s\n", message.c_str());
  return 2;
}

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string real_path(const std::string& path) {
  char buf[PATH_MAX];
  return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// PROGRAM as the shell would find it: a path (relative to the current
// directory) when it holds a '/', otherwise a name looked up in PATH.
// Returns the absolute path, or "" with the reason.
std::string find_program(const std::string& program, std::string& error) {
  std::vector<std::string> candidates;
  if (program.find('/') != std::string::npos) {
    candidates.push_back(program);
  } else {
    const char* p = getenv("PATH");
    std::string path = p ? p : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
      size_t end = path.find(':', start);
      std::string dir = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
      candidates.push_back((dir.empty() ? "." : dir) + "/" + program);
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  error = program + ": " + (program.find('/') != std::string::npos ? "no such file" : "not found in PATH");
  for (const auto& c : candidates) {
    struct stat st;
    if (stat(c.c_str(), &st) != 0) continue;
    if (!S_ISREG(st.st_mode)) {
      error = program + ": not a regular file";
      continue;
    }
    if (access(c.c_str(), X_OK) != 0) {
      error = program + ": not executable";
      continue;
    }
    return real_path(c);
  }
  return "";
}

struct instance_list {
  std::vector<instance_id_t> ids;
  std::map<std::string, std::string> texts;  // by corpus or file name
};

}  // namespace

int run_judge(const options_t& o) {
  std::string error;
  const std::string program = find_program(o.program, error);
  if (program.empty()) return setup_error(error);

  // The instances: the corpus, the case files, the random instances.
  std::vector<case_t> corpus = builtin_cases(), files;
  if (!o.cases_dir.empty() && !load_cases(o.cases_dir, files, error)) return setup_error(error);
  uint64_t seed = o.seed;
  if (!o.seed_given) {
    auto ns = std::chrono::system_clock::now().time_since_epoch();
    seed = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(ns).count()) & 0xffffffffu;
  }
  std::vector<instance_id_t> ids;
  std::vector<const std::string*> texts;
  uint64_t count = o.count;
  const bool only_random = o.only_given && !o.only.empty() &&
                           o.only.find_first_not_of("0123456789") == std::string::npos;
  size_t corpus_used = 0, files_used = 0;
  if (!only_random) {
    for (const auto& c : corpus)
      if (!o.only_given || c.name == o.only) {
        ids.push_back({origin_t::corpus, c.name, 0});
        texts.push_back(&c.text);
        ++corpus_used;
      }
    for (const auto& c : files)
      if (!o.only_given || c.name == o.only) {
        ids.push_back({origin_t::file, c.name, 0});
        texts.push_back(&c.text);
        ++files_used;
      }
  }
  uint64_t first_random = 0;
  if (o.only_given) {
    count = 0;
    if (only_random) {
      first_random = strtoull(o.only.c_str(), nullptr, 10);
      count = 1;
    } else if (ids.empty()) {
      return setup_error("--only " + o.only + ": no such case" +
                         (o.cases_dir.empty() ? "" : " (in the corpus or " + o.cases_dir + ")"));
    }
  }
  for (uint64_t i = 0; i < count; ++i) {
    ids.push_back({origin_t::random, "", first_random + i});
    texts.push_back(nullptr);
  }
  auto input_of = [&](size_t i) {
    return texts[i] ? *texts[i] : generate_instance(seed, ids[i].index);
  };

  // The workers, in the sandbox that was asked for or is there.
  worker_setup_t setup;
  setup.program = program;
  setup.argv.push_back(o.program);
  setup.argv.insert(setup.argv.end(), o.args.begin(), o.args.end());
  setup.limits.time_seconds = o.time_limit;
  setup.limits.memory_bytes = o.memory_mb << 20;
  setup.limits.output_bytes = o.output_mb << 20;
  const char* tmp = getenv("TMPDIR");
  setup.tmp_dir = tmp && *tmp ? tmp : "/tmp";
  std::string note;
  if (o.sandbox != "none") {
    setup.sandbox.bwrap = find_bwrap();
    if (setup.sandbox.bwrap.empty()) {
      if (o.sandbox == "bwrap") return setup_error("--sandbox bwrap: bwrap is not installed");
      note = "bwrap is not installed";
    } else {
      setup.sandbox.kind = sandbox_kind::bwrap;
      setup.sandbox.tmp_bytes = 2 * setup.limits.output_bytes + (16 << 20);
      setup.sandbox.bound_files = {real_path(self_path()), program};
      for (const auto& a : o.args)
        if (!a.empty() && a[0] == '/') {
          struct stat st;
          std::string r = real_path(a);
          if (!r.empty() && stat(r.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            setup.sandbox.bound_files.push_back(r);
        }
    }
  }
  long cores = sysconf(_SC_NPROCESSORS_ONLN);
  int jobs = o.jobs ? o.jobs : static_cast<int>(cores > 0 ? cores : 1);
  if (static_cast<size_t>(jobs) > ids.size()) jobs = static_cast<int>(std::max<size_t>(ids.size(), 1));
  auto pool = std::make_unique<pool_t>(setup, jobs);
  if (!pool->start(error)) {
    if (setup.sandbox.kind != sandbox_kind::bwrap || o.sandbox == "bwrap")
      return setup_error("cannot start the runner: " + error);
    // bwrap is there but cannot start here (no namespaces for us, say).
    fprintf(stderr, "tamrilo8-hw12k-judge: warning: bwrap cannot start here, running without a sandbox: %s\n",
            error.c_str());
    note = "bwrap cannot start here: " + error;
    setup.sandbox.kind = sandbox_kind::none;
    pool = std::make_unique<pool_t>(setup, jobs);
    if (!pool->start(error)) return setup_error("cannot start the runner: " + error);
  }

  results_t r;
  r.program = o.program;
  r.args = o.args;
  r.seed = seed;
  r.count = count;
  r.jobs = jobs;
  r.sandbox = sandbox_name(setup.sandbox.kind);
  r.sandbox_note = note;
  r.limits = setup.limits;
  r.replay_prefix = "tamrilo8-hw12k-judge" + replay_options(o);
  if (setup.sandbox.kind == sandbox_kind::none && o.sandbox == "auto" && !note.empty() &&
      note.find("cannot start") != std::string::npos)
    r.replay_prefix += " --sandbox none";
  print_setting(stdout, r, corpus_used, files_used);

  // The first instance alone: a program that cannot run at all is a setup
  // error, reported once.
  const double start = now();
  std::vector<judged_t> all(ids.size());
  std::vector<char> done(ids.size(), 0);
  std::vector<size_t> failing;
  progress_t progress(ids.size());
  auto record = [&](size_t i, const judged_t& j) {
    all[i] = j;
    done[i] = 1;
    ++r.instances;
    ++r.counts[static_cast<size_t>(j.verdict)];
    if (j.verdict != verdict_t::ok) failing.push_back(i);
    progress.update(r.instances, failing.size());
    return !(o.stop_on_first && j.verdict != verdict_t::ok);
  };
  std::vector<judged_t> first;
  if (!ids.empty() && !pool->judge_batch({input_of(0)}, first, error)) {
    progress.finish();
    return setup_error(pool->cannot_start ? "cannot run " + o.program + ": " + error : error);
  }
  // Status 126 or 127 and nothing written: the shell's words for a
  // program that could not be started (a script's missing interpreter).
  if (!ids.empty()) {
    const outcome_t& a = first[0].run.outcome;
    if (!a.signal && (a.status == 126 || a.status == 127) && a.out.empty() &&
        first[0].expected.status != a.status) {
      std::string line = a.err.substr(0, a.err.find('\n'));
      return setup_error(o.program + " could not run (status " + std::to_string(a.status) +
                         (line.empty() ? "" : ": " + visible(line)) + ")");
    }
  }
  bool more = ids.empty() || record(0, first[0]);
  if (more && ids.size() > 1 &&
      !pool->judge_all(
          ids.size() - 1, [&](size_t i) { return input_of(i + 1); },
          [&](size_t i, const std::string&, const judged_t& j) { return record(i + 1, j); }, error)) {
    progress.finish();
    return setup_error(pool->cannot_start ? "cannot run " + o.program + ": " + error : error);
  }
  progress.finish();
  r.stopped_early = o.stop_on_first && !failing.empty();
  r.seconds = now() - start;
  std::sort(failing.begin(), failing.end());

  // Per named instance, and the random ones together, for the JUnit report.
  for (size_t i = 0; i < ids.size(); ++i) {
    if (!done[i]) continue;
    if (ids[i].origin == origin_t::random) {
      ++r.random_judged;
      r.random_failed += all[i].verdict != verdict_t::ok;
      r.random_seconds += all[i].run.wall_seconds;
    } else {
      r.cases.push_back({ids[i], all[i].verdict, all[i].run.wall_seconds});
    }
  }

  // The first failure of each verdict: shrunk and diagnosed.
  auto judge_batch = [&](const std::vector<std::string>& in, std::vector<judged_t>& out) {
    return pool->judge_batch(in, out, error);
  };
  auto judge_one = [&](const std::string& in, judged_t& out) {
    std::vector<judged_t> v;
    if (!pool->judge_batch({in}, v, error)) return false;
    out = v[0];
    return true;
  };
  std::vector<bool> reported(verdict_count, false);
  for (size_t i : failing) {
    failure_t f;
    f.id = ids[i];
    f.input = input_of(i);
    f.judged = all[i];
    const verdict_t v = f.judged.verdict;
    if (!reported[static_cast<size_t>(v)]) {
      reported[static_cast<size_t>(v)] = true;
      f.reported = true;
      if (!o.no_shrink) {
        const run_t original = f.judged.run;
        shrink_result_t s = shrink(f.input, f.judged, judge_batch,
                                   [&](const judged_t& c) { return same_failure(v, original, c.verdict, c.run); },
                                   static_cast<size_t>(pool->jobs()), shrink_max_runs,
                                   shrink_max_seconds(o.time_limit));
        f.shrunk = s.text != f.input;
        f.shrunk_input = s.text;
        f.shrunk_judged = s.judged;
        f.shrink_runs = s.runs;
        f.shrink_seconds = s.seconds;
        f.shrink_bounded = s.bounded;
      }
      f.diagnosis = f.shrunk ? diagnose(f.shrunk_input, f.shrunk_judged, judge_one)
                             : diagnose(f.input, f.judged, judge_one);
    }
    r.failures.push_back(std::move(f));
  }
  // Reported failures first in the order of the verdicts' precedence.
  std::stable_sort(r.failures.begin(), r.failures.end(), [](const failure_t& a, const failure_t& b) {
    if (a.reported != b.reported) return a.reported;
    return a.reported && a.judged.verdict < b.judged.verdict;
  });
  r.runs = pool->runs;
  pool.reset();

  print_report(stdout, r);
  int status = failing.empty() ? 0 : 1;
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
  if (!o.save_dir.empty() && !save_failures(o.save_dir, r, error)) {
    fprintf(stderr, "tamrilo8-hw12k-judge: %s\n", error.c_str());
    status = 2;
  }
  return status;
}
