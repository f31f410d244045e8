// Building a submission: what to build and run, guessed from its files
// (or given as templates), and the build: one command (a compiler, make, a
// teacher's own command through the shell) run in the submission's build
// folder, in the sandbox where there is one (the folder bound read-write
// as its working directory, nothing else writable but a private /tmp, no
// network), with the runs' system-call filter, in a control group of its
// own where the judge can make one (memory and processes limited, and
// every process it leaves ended), with a time limit, a file-size limit and
// a limit on the output kept. The folder is always a copy of the
// submission, never the submission itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "running/sandbox.h"

// The limits of a build (the time limit is the caller's).
constexpr uint64_t build_memory_bytes = uint64_t{2048} << 20;  // with a control group
constexpr uint64_t build_processes = 64;                       // with a control group
constexpr uint64_t build_file_bytes = uint64_t{256} << 20;     // each file it writes
// As a user of its own (sandbox kind user), the build works in a private
// copy of the folder; what it made or changed is copied back, this much
// in all.
constexpr uint64_t build_folder_bytes = uint64_t{256} << 20;

struct build_result_t {
  bool ok = false;      // status 0 within the time limit
  bool started = true;  // false: no process could be made for it
  bool timed_out = false;
  std::string limit;   // the limit that ended it or refused it something ("": none)
  int status = 0;      // the exit status, or 128 + the signal
  std::string output;  // standard output and error together, cut to the limit; a limit
                       // reached is said on its first line
  double seconds = 0;
};

// Runs `command` (its first word looked up in PATH) in `dir`. For sandbox
// kind user it runs as the user `sandbox.build_uid`, in a private copy of
// `dir`, and everything that user left is removed after it.
build_result_t run_build(const sandbox_setup_t& sandbox, const std::string& dir,
                         const std::vector<std::string>& command, double seconds,
                         size_t output_bytes);

// The program that a compiler builds.
constexpr const char* built_program = "solution";

// What to build and run for a submission copied into a folder.
struct build_plan_t {
  std::vector<std::string> build;  // empty: nothing to build
  bool find_made_program = false;  // after the build: the executable it made
  std::string program;             // absolute, or a name looked up in PATH
  std::vector<std::string> args;
  std::string not_runnable;  // why nothing can be run, when so
};

// The guess from the files at the top of `dir`: a Makefile (make); C++ or
// C sources (c++ or cc in the compiler's own dialect, -O2 -Wall, -o
// solution, -lm); a Python file (main.py or solution.py first; python3
// FILE); an executable file as it is. Java sources are not runnable
// without --build and --run, and the reason says so. `build_template` (run by sh -c) and
// `run_template` (split into words) replace the guess where given; in
// both, {dir} stands for `dir` and {file} for `single_file`, the entry
// when it was a single file ("" otherwise).
build_plan_t guess_build(const std::string& dir, const std::string& single_file,
                         const std::string& build_template, const std::string& run_template);

// The executable files below `dir` with their times of change (in ns).
using executables_t = std::vector<std::pair<std::string, long long>>;
executables_t executable_files(const std::string& dir);

// The newest executable file below `dir` that is not in `before` (made or
// changed since), or "".
std::string made_program(const std::string& dir, const executables_t& before);

// The first of the plan's program and arguments that names something in
// `dir` but leads out of it (a link that the submission or its build made,
// to a file of the grader's, say), or "": what the runs get from the folder
// must be the folder's own.
std::string leaves_folder(const build_plan_t& plan, const std::string& dir);
