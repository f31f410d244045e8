#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "reports/shell_quote.h"

#ifndef GENREF_VERSION
#define GENREF_VERSION "unknown"
#endif

namespace {

bool parse_count(const std::string& s, uint64_t& v, uint64_t max) {
  if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  unsigned long long x = strtoull(s.c_str(), nullptr, 10);
  if (errno || x > max) return false;
  v = x;
  return true;
}

// Seconds above 0, at most `max`; false with the message otherwise.
bool parse_seconds(const std::string& name, const std::string& value, double max, double& v,
                   std::string& error) {
  char* end = nullptr;
  const double t = strtod(value.c_str(), &end);
  if (value.empty() || *end || !(t > 0) || t > max) {
    char b[32];
    snprintf(b, sizeof b, "%g", max);
    error = name + " needs seconds above 0 (at most " + b + "), not '" + value + "'";
    return false;
  }
  v = t;
  return true;
}

}  // namespace

std::string version_text() { return std::string("tamrilo8-hw12k-judge ") + GENREF_VERSION + "\n"; }

std::string help_text() {
  return "Usage: tamrilo8-hw12k-judge [OPTIONS] [--] PROGRAM [ARG...]\n"
         "Runs PROGRAM on the built-in corpus of edge cases and on random instances,\n"
         "compares standard output, standard error and exit status with the reference\n"
         "(tamrilo8-hw12k-genref), and reports each kind of failure with a shrunk\n"
         "instance, a diagnosis and the command that replays it.\n"
         "\n"
         "  --count N          random instances (default 1000)\n"
         "  --seed S           seed of the random instances (default: from the clock;\n"
         "                     always printed)\n"
         "  --only N|NAME      judge only random instance N, the case NAME or the\n"
         "                     graded instance GROUP-N\n"
         "  --per-group N      graded instances per group (default 10)\n"
         "  --cases DIR        also judge every DIR/NAME.in\n"
         "  --jobs N           runs in parallel (default: the number of cores)\n"
         "  --time-limit S     processor time per run in seconds (default 2); a run\n"
         "                     ends after 3 times as long in wall time all the same\n"
         "  --memory-limit MB  memory per run (default 2048): resident memory where the\n"
         "                     judge can make control groups, else address space\n"
         "  --output-limit MB  standard output and error per run, and file size (default 16)\n"
         "  --process-limit N  processes and threads per run (default 64)\n"
         "  --disk-limit MB    size of each writable place of a run (default 64)\n"
         "  --sandbox KIND     auto, strict, bwrap, user or none (default auto: the best\n"
         "                     this machine offers; strict: refuse to judge without all\n"
         "                     of it; user: as root without namespaces, each run as a\n"
         "                     user of its own)\n"
         "  --bind DIR         show DIR read-only to the runs (for interpreters elsewhere)\n"
         "  --run-uid N        as root, the user (and group) number of the runs\n"
         "                     (default 2147483646, which should name nobody)\n"
         "  --check-sandbox    print what isolation the runs get here, and what is missing\n"
         "  --stop-on-first    stop at the first instance that does not agree\n"
         "  --no-shrink        report failing instances as they are\n"
         "  --save DIR         write each failing instance and its outputs to DIR\n"
         "  --json FILE        write a machine-readable report\n"
         "  --junit FILE       write a JUnit XML report\n"
         "  --gradescope FILE  write a Gradescope results.json\n"
         "  --prairielearn FILE  write a PrairieLearn results.json\n"
         "  --groups FILE      points per group of instances (lines: GROUP POINTS)\n"
         "  --group NAME       exit 0 when the group NAME passed, 1 when not\n"
         "  --reveal WHAT      what the reports show: full, first-difference (default)\n"
         "                     or verdict\n"
         "  --budget S         seconds per program for what does not score: random\n"
         "                     and corpus instances, shrinking, diagnosis (default:\n"
         "                     none; 60 for a class)\n"
         "  --cap S            seconds per program at most; a program that needs more\n"
         "                     is incomplete (default 600)\n"
         "  --no-corpus        leave out the built-in corpus\n"
         "\n"
         "A class (see the manual page):\n"
         "  --class SUBMISSIONS  grade every entry of SUBMISSIONS (needs --out)\n"
         "  --out DIR          where the gradebook, the page and each student's files go\n"
         "  --build CMD        build command of each submission ({dir} is its folder)\n"
         "  --run CMD          command that runs a submission ({dir}, {file})\n"
         "  --shard K/N        grade only the K-th of N shares of the class\n"
         "  --merge DIR...     join the results of shares into --out DIR\n"
         "  -h, --help         this text\n"
         "  --version          the version\n"
         "\n"
         "Exit status: 0 when every instance agreed, 1 when any did not, 2 for a usage\n"
         "or setup error (such as a PROGRAM that cannot be run). For a class: 0 when\n"
         "every submission was graded or recorded, 2 for a setup error.\n";
}

// shard = K '/' N   with 1 <= K <= N
bool parse_shard(const std::string& s, int& k, int& n) {
  size_t slash = s.find('/');
  uint64_t a = 0, b = 0;
  if (slash == std::string::npos || !parse_count(s.substr(0, slash), a, 100000) ||
      !parse_count(s.substr(slash + 1), b, 100000) || a < 1 || a > b)
    return false;
  k = static_cast<int>(a);
  n = static_cast<int>(b);
  return true;
}

bool parse_options(int argc, char** argv, options_t& o, std::string& error) {
  if (argc > 0 && argv[0] && *argv[0]) o.invoked_as = argv[0];
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (a.size() < 2 || a[0] != '-') break;
    if (a == "-h" || a == "--help") {
      o.help = true;
      continue;
    }
    if (a == "--version") {
      o.version = true;
      continue;
    }
    if (a == "--stop-on-first") {
      o.stop_on_first = true;
      continue;
    }
    if (a == "--check-sandbox") {
      o.check_sandbox = true;
      continue;
    }
    if (a == "--no-shrink") {
      o.no_shrink = true;
      continue;
    }
    if (a == "--no-corpus") {
      o.no_corpus = true;
      continue;
    }
    if (a == "--merge") {
      // --merge DIR...: every following word up to the next option.
      while (i + 1 < argc && argv[i + 1][0] != '-') o.merge_dirs.push_back(argv[++i]);
      if (o.merge_dirs.empty()) {
        error = "--merge needs the directories of the shares";
        return false;
      }
      continue;
    }
    // Options with a value: --name VALUE or --name=VALUE.
    std::string name = a, value;
    size_t eq = a.find('=');
    if (eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
    } else {
      static const char* const kValued[] = {
          "--count",        "--seed",    "--jobs",          "--time-limit", "--memory-limit",
          "--output-limit", "--sandbox", "--cases",         "--save",       "--json",
          "--junit",        "--only",    "--process-limit", "--disk-limit", "--bind",
          "--budget",       "--groups",  "--reveal",        "--gradescope", "--prairielearn",
          "--class",        "--out",     "--build",         "--run",        "--shard",
          "--per-group",    "--cap",     "--run-uid",       "--group"};
      bool valued = false;
      for (const char* k : kValued) valued = valued || a == k;
      if (!valued) {
        error = "unknown option " + a;
        return false;
      }
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      value = argv[++i];
    }
    uint64_t n = 0;
    if (name == "--count") {
      if (!parse_count(value, o.count, uint64_t{1} << 40)) {
        error = "--count needs a number of instances, not '" + value + "'";
        return false;
      }
    } else if (name == "--seed") {
      if (!parse_count(value, o.seed, UINT64_MAX)) {
        error = "--seed needs a non-negative integer, not '" + value + "'";
        return false;
      }
      o.seed_given = true;
    } else if (name == "--jobs") {
      if (!parse_count(value, n, 256) || n == 0) {
        error = "--jobs needs a number from 1 to 256, not '" + value + "'";
        return false;
      }
      o.jobs = static_cast<int>(n);
    } else if (name == "--time-limit") {
      if (!parse_seconds(name, value, 3600, o.time_limit, error)) return false;
    } else if (name == "--memory-limit" || name == "--output-limit") {
      if (!parse_count(value, n, uint64_t{1} << 30) || n == 0) {
        error = name + " needs a number of megabytes, not '" + value + "'";
        return false;
      }
      (name == "--memory-limit" ? o.memory_mb : o.output_mb) = n;
    } else if (name == "--process-limit" || name == "--disk-limit") {
      if (!parse_count(value, n, uint64_t{1} << 20) || n == 0) {
        error = name + " needs a number from 1 to 1048576, not '" + value + "'";
        return false;
      }
      (name == "--process-limit" ? o.process_limit : o.disk_mb) = n;
    } else if (name == "--run-uid") {
      if (!parse_count(value, n, 4294967294u) || n == 0) {
        error = "--run-uid needs a user number from 1 to 4294967294, not '" + value + "'";
        return false;
      }
      o.run_uid = static_cast<uint32_t>(n);
    } else if (name == "--bind") {
      o.bind_dirs.push_back(value);
    } else if (name == "--sandbox") {
      if (value != "bwrap" && value != "none" && value != "auto" && value != "strict" &&
          value != "user") {
        error = "--sandbox needs auto, strict, bwrap, user or none, not '" + value + "'";
        return false;
      }
      o.sandbox = value;
    } else if (name == "--cases") {
      o.cases_dir = value;
    } else if (name == "--save") {
      o.save_dir = value;
    } else if (name == "--json") {
      o.json_file = value;
    } else if (name == "--junit") {
      o.junit_file = value;
    } else if (name == "--only") {
      o.only = value;
      o.only_given = true;
    } else if (name == "--budget") {
      if (!parse_seconds(name, value, 86400, o.budget, error)) return false;
      o.budget_given = true;
    } else if (name == "--per-group") {
      if (!parse_count(value, o.per_group, 10000)) {
        error = "--per-group needs a number from 0 to 10000, not '" + value + "'";
        return false;
      }
    } else if (name == "--cap") {
      if (!parse_seconds(name, value, 864000, o.cap, error)) return false;
    } else if (name == "--reveal") {
      if (value != "full" && value != "first-difference" && value != "verdict") {
        error = "--reveal needs full, first-difference or verdict, not '" + value + "'";
        return false;
      }
      o.reveal = value;
    } else if (name == "--shard") {
      if (!parse_shard(value, o.shard, o.shards)) {
        error = "--shard needs K/N with 1 <= K <= N, not '" + value + "'";
        return false;
      }
    } else if (name == "--group") {
      o.group = value;
    } else if (name == "--groups" || name == "--gradescope" || name == "--prairielearn" ||
               name == "--class" || name == "--out" || name == "--build" || name == "--run") {
      std::string& field = name == "--groups"         ? o.groups_file
                           : name == "--gradescope"   ? o.gradescope_file
                           : name == "--prairielearn" ? o.prairielearn_file
                           : name == "--class"        ? o.class_dir
                           : name == "--out"          ? o.out_dir
                           : name == "--build"        ? o.build_command
                                                      : o.run_command;
      field = value;
    } else {
      error = "unknown option " + name;
      return false;
    }
    if (value.empty() && name != "--only") {
      error = name + " needs a value";
      return false;
    }
  }
  if (o.help || o.version || o.check_sandbox) return true;
  const bool grading = !o.class_dir.empty() || !o.merge_dirs.empty();
  if (!o.class_dir.empty() && !o.merge_dirs.empty()) {
    error = "--class and --merge do not go together";
    return false;
  }
  if (grading != !o.out_dir.empty()) {
    error = grading ? std::string(o.class_dir.empty() ? "--merge" : "--class") + " needs --out DIR"
                    : "--out goes with --class or --merge";
    return false;
  }
  if (o.class_dir.empty() && (o.shards || !o.build_command.empty() || !o.run_command.empty())) {
    error = std::string(o.shards                   ? "--shard"
                        : !o.build_command.empty() ? "--build"
                                                   : "--run") +
            " goes with --class";
    return false;
  }
  if (grading && !o.group.empty()) {
    error = "--group goes with a PROGRAM";
    return false;
  }
  if (grading) {
    // A class writes each student's files into DIR.
    const std::pair<const char*, const std::string*> single[] = {
        {"--json", &o.json_file},
        {"--junit", &o.junit_file},
        {"--save", &o.save_dir},
        {"--gradescope", &o.gradescope_file},
        {"--prairielearn", &o.prairielearn_file}};
    for (const auto& x : single)
      if (!x.second->empty()) {
        error = std::string(x.first) +
                " goes with a PROGRAM; a class writes each student's files into --out";
        return false;
      }
    if (i < argc) {
      error = "a class takes no PROGRAM (use --run CMD): '" + std::string(argv[i]) + "'";
      return false;
    }
    return true;
  }
  if (i >= argc) {
    error = "no PROGRAM to judge (see --help)";
    return false;
  }
  o.program = argv[i];
  for (++i; i < argc; ++i) o.args.push_back(argv[i]);
  return true;
}

std::string replay_options(const options_t& o) {
  std::string s;
  char b[64];
  if (o.time_limit != 2) {
    snprintf(b, sizeof b, "%g", o.time_limit);
    s += std::string(" --time-limit ") + b;
  }
  if (o.memory_mb != 2048) s += " --memory-limit " + std::to_string(o.memory_mb);
  if (o.output_mb != 16) s += " --output-limit " + std::to_string(o.output_mb);
  if (o.process_limit != 64) s += " --process-limit " + std::to_string(o.process_limit);
  if (o.disk_mb != 64) s += " --disk-limit " + std::to_string(o.disk_mb);
  for (const auto& d : o.bind_dirs) s += " --bind " + shell_quote(d);
  if (o.sandbox != "auto") s += " --sandbox " + o.sandbox;
  if (!o.cases_dir.empty()) s += " --cases " + shell_quote(o.cases_dir);
  if (o.no_corpus) s += " --no-corpus";
  if (o.per_group != 10) s += " --per-group " + std::to_string(o.per_group);
  return s;
}
