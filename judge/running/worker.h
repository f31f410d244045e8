// A worker: one runner process (running/runner/), in a sandbox of its own
// when there is one and in a control group of its own when memory is
// counted that way (its runs in the runs' group inside it, cgroup.h), and
// the judge's conversation with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "running/cgroup.h"
#include "running/helper.h"
#include "running/outcome.h"
#include "running/run_limits.h"
#include "running/sandbox.h"
#include "running/uid_claim.h"

// The runs' user where the judge, as root, gives them one: a fixed high
// number that names nobody (no entry of /etc/passwd is expected to have it).
constexpr uint32_t default_run_uid = 2147483646;

// A worker that builds (build.h): one run of a command in a folder of
// its own, which it may change.
struct build_setup_t {
  std::string dir;               // the host folder the build works in
  std::string inside;            // where the sandbox shows it (bwrap)
  double seconds = 0;            // its wall time
  uint64_t file_bytes = 0;       // each file it writes
  size_t output_bytes = 0;       // what of its output is kept
  std::vector<std::string> env;  // without a sandbox: the judge's environment
};

struct worker_setup_t {
  sandbox_setup_t sandbox;
  std::string program;            // absolute path of the program under test
  std::vector<std::string> argv;  // its argv[0] as named and its arguments
  limits_t limits;
  // Memory counted as resident memory by a control group of the worker's,
  // which also limits processes; otherwise an address-space limit.
  bool cgroup = false;
  // The user (and group) of the runs where the runner may give them one
  // (the judge runs as root); 0: the runner's own. The runner takes the
  // first number from it down that no other runner or build of the
  // machine holds (uid_claim.h).
  uint32_t run_uid = default_run_uid;
  std::string tmp_dir;  // where a runner without a sandbox makes its directories
  // Sandbox kind user: what of the grader's, beyond its home and the copies
  // of the reference and the judge, the runs' user must not reach.
  std::vector<std::string> private_paths;
  // A build rather than runs, when build.dir is set: `argv` its command,
  // its first word looked up in PATH; `limits` its memory and processes.
  build_setup_t build;
};

class worker_t {
 public:
  // `claimed`: the runs' user number, claimed by the caller already (a
  // build's, which owns its folder before it starts); the worker holds it
  // from then on.
  explicit worker_t(worker_setup_t setup, uid_claim_t claimed = {});
  ~worker_t();
  worker_t(const worker_t&) = delete;
  worker_t& operator=(const worker_t&) = delete;

  // Starts the runner; false, with what it or bwrap wrote, when it cannot.
  bool start(std::string& error);
  // One run of the program on `instance`. False when the runner ended
  // (error says how); the worker may then be started again.
  bool run(const std::string& instance, run_t& run, std::string& error);
  void stop();
  bool running() const { return runner_.pid > 0; }

 private:
  std::string stop_and_explain();
  bool claim_user(std::string& error);
  bool make_places(std::string& error);
  bool start_runner(int image, std::string& error);
  worker_setup_t setup_;
  helper_t runner_;
  cgroup_t group_;
  uid_claim_t uid_;
  int err_ = -1;  // the runner's (and bwrap's) standard error
};
