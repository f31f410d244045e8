// The runner: a small process of the judge's own, one per worker, that
// starts every run of the program under test and ends everything the run
// started. The judge sends it instances and it answers with runs.
//
// Inside the sandbox it is the first process of a process namespace of its
// own: it may signal every other process there, and none of them can
// signal it. Without a sandbox it is the subreaper of every process that a
// run starts, and ends them by walking its tree of descendants.
//
// Each run: a fresh empty working directory; standard input a sealed copy
// of the instance; standard output and error pipes to the runner; its own
// session and process group; limits on address space, CPU time, file size
// and core files; no descriptor but the three; the default signal actions;
// a wall-time limit and an output limit that the runner enforces by
// stopping the run; the memory watch (memwatch.h) where the kernel has it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "run_limits.h"

// How the runner is placed: as the first process of its own process
// namespace (inside the sandbox), or among the machine's processes.
enum class runner_place { namespace_init, plain };

// The runner's command line after the internal-mode word.
std::vector<std::string> runner_arguments(runner_place place, const std::string& work_root,
                                          const limits_t& limits, const std::string& program,
                                          const std::vector<std::string>& argv);

// The runner process: reads instances from standard input and writes runs
// to standard output (channel.h) until its standard input ends.
int runner_main(int argc, char** argv);

// The first message of a runner that started.
const char runner_ready[] = "ready";
