#include "running/worker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "running/channel.h"
#include "running/program_path.h"
#include "running/runner/runner_config.h"
#include "running/runner_image.h"
#include "running/sweep.h"

namespace {

// The memory a control group allows beyond the run's own limit: the
// runner's and bwrap's.
constexpr uint64_t worker_group_slack = uint64_t{32} << 20;

std::string trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

bool sandboxed(const worker_setup_t& setup) { return setup.sandbox.kind == sandbox_kind_t::bwrap; }
bool own_user(const worker_setup_t& setup) { return setup.sandbox.kind == sandbox_kind_t::user; }

// Whether each run gets a PID namespace of its own: the runner may make
// one (root's, in the sandbox).
bool fresh_pids(const worker_setup_t& setup) { return sandboxed(setup) && sandbox_keeps_root(); }

// What the runner is told of the limits, the runs' user and control group.
void limits_for(const worker_setup_t& setup, const cgroup_t& group, runner_config_t& c) {
  const limits_t& l = setup.limits;
  const bool build = !setup.build.dir.empty();
  c.namespace_init = sandboxed(setup);
  c.build = build;
  c.time_seconds = build ? 0 : l.time_seconds;
  c.wall_seconds = build ? setup.build.seconds : l.wall_seconds();
  c.group_fds = group.run_join_fds;
  c.cpu_fd = group.cpu_fd;
  // A runner that may make namespaces gives each run an IPC namespace,
  // and a PID namespace.
  c.fresh_ipc = fresh_pids(setup) || own_user(setup);  // the latter where the kernel grants it
  c.fresh_pids = fresh_pids(setup);
  if (fresh_pids(setup) || own_user(setup)) c.run_uid = setup.run_uid;
  c.own_user = own_user(setup);
  if (own_user(setup)) c.place_bytes = l.place_bytes;
  c.output_bytes = build ? 0 : l.output_bytes;
  c.kept_bytes = build ? setup.build.output_bytes : outcome_prefix_bytes;
  c.file_bytes = build ? setup.build.file_bytes : l.output_bytes;
  if (!setup.cgroup) {
    // A build's compilers and runtimes reserve address space freely.
    c.memory_bytes = build ? 0 : l.memory_bytes;
    c.watch_memory = !build;
    // Inside its own user namespace the run's user has no other processes
    // (and the runner is one of them); outside, the count would be the
    // grader's, so there is no such limit there.
    if (sandboxed(setup) && getuid() != 0) c.process_limit = l.processes + 1;
    // A user of its own has no processes but the run's.
    if (own_user(setup)) c.process_limit = l.processes;
  }
}

// What the runner is told of the program, its environment and the places
// the runs may write to: the program where the view shows it; a build's
// command as it is, in its folder.
runner_config_t config_for(worker_setup_t& setup, const cgroup_t& group) {
  runner_config_t c;
  limits_for(setup, group, c);
  const bool build = !setup.build.dir.empty();
  const std::vector<std::string> args(setup.argv.begin() + 1, setup.argv.end());
  placed_program_t placed = build
                                ? place_command(setup.sandbox, setup.argv)
                                : place_program(setup.sandbox, setup.program, setup.argv[0], args);
  c.program = placed.program;
  c.argv = placed.argv;
  if (sandboxed(setup)) {
    c.work_dir = build ? setup.build.inside : sandbox_home;
    c.scratch.assign(std::begin(sandbox_scratch), std::end(sandbox_scratch));
    c.env = {std::string("PATH=") + sandbox_path, std::string("HOME=") + sandbox_home};
  } else if (own_user(setup)) {
    c.work_dir =
        build ? setup.build.dir : setup.sandbox.copy_dir;  // the runner's folder of the runs
    c.env = {std::string("PATH=") + sandbox_path};
  } else if (build) {
    c.work_dir = setup.build.dir;
    c.env = setup.build.env;
  } else {
    c.work_dir = setup.tmp_dir;
    const char* path = getenv("PATH");
    c.env = {std::string("PATH=") + (path ? path : default_path)};
  }
  return c;
}

}  // namespace

worker_t::~worker_t() {
  stop();
  cgroup_remove(group_);
  if (!setup_.sandbox.copy_dir.empty()) remove_directory(setup_.sandbox.copy_dir);
  release_run_uid(uid_);
}

worker_t::worker_t(worker_setup_t setup, uid_claim_t claimed)
    : setup_(std::move(setup)), uid_(claimed) {
  if (uid_.uid != 0) setup_.run_uid = uid_.uid;
}

bool worker_t::claim_user(std::string& error) {
  // Each runner that gives its runs a user holds a number of its own: a
  // sweep by user (the user level's) must reach no other judge's runs.
  if (!(own_user(setup_) || fresh_pids(setup_)) || uid_.uid != 0) return true;
  uid_ = claim_run_uid(setup_.run_uid);
  if (uid_.uid == 0) {
    error = "no user number for the runs is free from " + std::to_string(setup_.run_uid) +
            " down (each runner of the machine holds one)";
    return false;
  }
  setup_.run_uid = uid_.uid;
  return true;
}

bool worker_t::make_places(std::string& error) {
  if (own_user(setup_) && setup_.sandbox.copy_dir.empty() && setup_.build.dir.empty()) {
    // The runs' user may pass through this folder (no listing) to the
    // program's copies and its working folder, and reach nothing else.
    const std::string dir = private_folder(setup_.tmp_dir, "judge-worker");
    if (dir.empty() || chmod(dir.c_str(), 0711) != 0) {
      error = "cannot make the runs' folder in " + setup_.tmp_dir + ": " + strerror(errno);
      return false;
    }
    setup_.sandbox.copy_dir = dir;
  }
  if (setup_.cgroup && group_.version == 0) {
    // The sandbox's first bwrap process, the runner and the first process
    // of each run's namespace are in the group too.
    const uint64_t helpers = (sandboxed(setup_) ? 2 : 1) + (fresh_pids(setup_) ? 1 : 0);
    std::string why_not;
    if (!cgroup_create(setup_.limits.memory_bytes, setup_.limits.processes, worker_group_slack,
                       helpers, group_, why_not)) {
      // A build goes without one where the judge can make none.
      if (setup_.build.dir.empty()) {
        error = why_not;
        return false;
      }
      setup_.cgroup = false;
    }
  }
  return true;
}

bool worker_t::start(std::string& error) {
  if (!claim_user(error) || !make_places(error)) return false;
  const int image = runner_image_open();
  if (image < 0) {
    error = std::string("cannot make the runner's program file: ") + strerror(errno);
    return false;
  }
  return start_runner(image, error);
}

bool worker_t::start_runner(int image, std::string& error) {
  const runner_config_t config = config_for(setup_, group_);
  helper_extras_t extras;
  extras.join = &group_.join_fds;
  extras.protect = true;
  std::vector<std::string> command = {"runner"};
  std::vector<int> files;  // what bwrap copies into the view
  extras.keep_fds = group_.run_join_fds;
  if (group_.cpu_fd >= 0) extras.keep_fds.push_back(group_.cpu_fd);
  if (sandboxed(setup_)) {
    command = sandbox_command(setup_.sandbox, image, files);
    extras.die_with_starter = true;  // bwrap's --die-with-parent, without its gap
    extras.keep_fds.push_back(image);
    extras.keep_fds.insert(extras.keep_fds.end(), files.begin(), files.end());
  } else {
    extras.exec_fd = image;
  }
  int err[2];
  const bool piped = pipe2(err, O_CLOEXEC) == 0;
  const bool started = piped && helper_start(command, err[1], runner_, extras);
  const int start_errno = errno;
  if (piped) close(err[1]);
  close(image);
  for (int fd : files) close(fd);
  if (!started) {
    error =
        piped ? "cannot start " + command[0] + ": " + strerror(start_errno) : strerror(start_errno);
    if (piped) close(err[0]);
    return false;
  }
  err_ = err[0];
  std::string ready;
  if (send_message(runner_.to, pack_config(config)) && recv_message(runner_.from, ready) &&
      ready == runner_ready)
    return true;
  error = stop_and_explain();
  return false;
}

std::string worker_t::stop_and_explain() {
  if (runner_.to >= 0) close(runner_.to);
  runner_.to = -1;
  std::string text;
  char buf[4096];
  ssize_t n;
  while (err_ >= 0 && (n = read(err_, buf, sizeof buf)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  int status = helper_stop(runner_);
  if (err_ >= 0) close(err_);
  err_ = -1;
  text = trim(text);
  if (!text.empty()) return text;
  if (WIFSIGNALED(status))
    return std::string("the runner was ended by ") + strsignal(WTERMSIG(status));
  return "the runner ended with status " + std::to_string(WEXITSTATUS(status));
}

bool worker_t::run(const std::string& instance, run_t& run, std::string& error) {
  const uint64_t kills = setup_.cgroup ? cgroup_oom_kills(group_) : 0;
  // A build's refused processes are said (build.h); a run's are its own affair.
  const bool count_refusals = setup_.cgroup && !setup_.build.dir.empty();
  const uint64_t refusals = count_refusals ? cgroup_process_refusals(group_) : 0;
  std::string reply;
  if (send_message(runner_.to, instance) && recv_message(runner_.from, reply) &&
      unpack_run(reply, run)) {
    if (setup_.cgroup && cgroup_oom_kills(group_) > kills) run.memory_killed = true;
    if (count_refusals && cgroup_process_refusals(group_) > refusals) run.processes_refused = true;
    return true;
  }
  error = stop_and_explain();
  return false;
}

void worker_t::stop() {
  if (runner_.pid > 0) helper_stop(runner_);
  if (err_ >= 0) close(err_);
  err_ = -1;
}
