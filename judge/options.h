// The settings record: what the judge's command line says, as
// command_line.h reads it by the table of options (option_table.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reports/report_kinds.h"
#include "reports/results.h"
#include "running/run_limits.h"
#include "running/sandbox.h"

// The budget per program of a class when --budget is not given, seconds.
constexpr double class_budget_seconds = 60;

// Every default is the value its field holds here; the option table
// (options.cpp) shows it in the help text and leaves it out of the replay
// commands.
struct options_t {
  uint64_t count = 1000;  // random instances
  uint64_t seed = 0;
  bool seed_given = false;
  std::string seed_file;  // --seed-file: where the seed is kept, never shown
  int jobs = 0;           // 0: the processors the judge may use (running/processors.h)
  bool spread = false;    // runs anywhere, not each worker on a processor of its own
  bool stop_on_first = false;
  bool no_shrink = false;
  // The run limits (running/run_limits.h has their defaults).
  double time_limit = default_time_seconds;
  uint64_t memory_mb = default_memory_mb;
  uint64_t output_mb = default_output_mb;
  uint64_t process_limit = default_processes;
  uint64_t disk_mb = default_place_mb;                 // each writable place of a run
  sandbox_kind_t sandbox = sandbox_kind_t::automatic;  // as asked for
  std::vector<std::string> bind_dirs;
  uint32_t run_uid = 0;  // the runs' user as root (--run-uid); 0: the default (running/worker.h)
  bool check_sandbox = false;
  std::string cases_dir;
  report_paths_t reports;  // --save, --json, --junit, --gradescope, --prairielearn
  std::string only;        // a random instance's number, or a case's name
  bool only_given = false;
  bool no_corpus = false;  // judge only the case files and random instances
  double budget = 0;       // seconds per program for what is not graded, 0 for none
  bool budget_given = false;
  uint64_t per_group = 10;  // graded instances per group
  double cap = 600;         // seconds per program at most, for everything

  std::string groups_file;  // points per group
  std::string group;        // --group NAME: the exit status is that group's
  reveal_t reveal = reveal_t::first_difference;
  // A class.
  std::string class_dir;  // SUBMISSIONS
  std::string out_dir;
  std::string build_command;  // templates, see class.h
  std::string run_command;
  int shard = 0, shards = 0;  // --shard K/N: K from 1 to N
  std::vector<std::string> merge_dirs;
  std::string invoked_as = "tamrilo8-hw12k-judge";  // argv[0], for the replay commands
  bool help = false;
  bool version = false;
  std::string program;
  std::vector<std::string> args;
  // Set by the class, not the command line: the submission's build
  // folder, shown whole and read-only with the program; and the pipe of
  // the runs that may go at once among the students graded side by side
  // (class/at_once.h; -1 for none).
  std::string program_dir;
  // Set by the single-program mode: a progress line now and then where
  // standard error is no terminal (reports/progress.h).
  bool progress_lines = false;
  int run_tokens_read = -1, run_tokens_write = -1;
};
