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

// What the runner is told: the program where the view shows it, the
// limits, the runs' user and control group, the environment and the places
// the runs may write to.
runner_config_t config_for(worker_setup_t& setup, const cgroup_t& group) {
  runner_config_t c;
  const bool sandboxed = setup.sandbox.kind == sandbox_kind_t::bwrap;
  const bool own_user = setup.sandbox.kind == sandbox_kind_t::user;
  const std::vector<std::string> args(setup.argv.begin() + 1, setup.argv.end());
  placed_program_t placed = place_program(setup.sandbox, setup.program, setup.argv[0], args);
  const limits_t& l = setup.limits;
  c.namespace_init = sandboxed;
  c.time_seconds = l.time_seconds;
  c.wall_seconds = l.wall_seconds();
  c.group_fds = group.run_join_fds;
  c.cpu_fd = group.cpu_fd;
  // A runner that may make namespaces gives each run an IPC namespace.
  c.fresh_ipc = sandboxed && sandbox_keeps_root();
  if (sandboxed && sandbox_keeps_root()) c.run_uid = setup.run_uid;
  if (own_user) {
    c.run_uid = setup.run_uid;
    c.own_user = true;
    c.fresh_ipc = true;  // where the kernel grants it
  }
  c.output_bytes = l.output_bytes;
  c.file_bytes = l.output_bytes;
  if (!setup.cgroup) {
    c.memory_bytes = l.memory_bytes;
    c.watch_memory = true;
    // Inside its own user namespace the run's user has no other processes
    // (and the runner is one of them); outside, the count would be the
    // grader's, so there is no such limit there.
    if (sandboxed && getuid() != 0) c.process_limit = l.processes + 1;
    // A user of its own has no processes but the run's.
    if (own_user) c.process_limit = l.processes;
  }
  c.program = placed.program;
  c.argv = placed.argv;
  if (sandboxed) {
    c.work_dir = sandbox_home;
    c.scratch.assign(std::begin(sandbox_scratch), std::end(sandbox_scratch));
    c.env = {std::string("PATH=") + sandbox_path, std::string("HOME=") + sandbox_home};
  } else if (own_user) {
    c.work_dir = setup.sandbox.copy_dir;  // the runner's folder of the runs
    c.env = {std::string("PATH=") + sandbox_path};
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

bool worker_t::start(std::string& error) {
  const bool sandboxed = setup_.sandbox.kind == sandbox_kind_t::bwrap;
  // Each runner that gives its runs a user holds a number of its own: a
  // sweep by user (the user level's) must reach no other judge's runs.
  const bool own_uid = setup_.sandbox.kind == sandbox_kind_t::user ||
                       (setup_.sandbox.kind == sandbox_kind_t::bwrap && sandbox_keeps_root());
  if (own_uid && uid_.uid == 0) {
    uid_ = claim_run_uid(setup_.run_uid);
    if (uid_.uid == 0) {
      error = "no user number for the runs is free from " + std::to_string(setup_.run_uid) +
              " down (each runner of the machine holds one)";
      return false;
    }
    setup_.run_uid = uid_.uid;
  }
  if (setup_.sandbox.kind == sandbox_kind_t::user && setup_.sandbox.copy_dir.empty()) {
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
    // The sandbox's first bwrap process and the runner are in the group too.
    const uint64_t helpers = sandboxed ? 2 : 1;
    if (!cgroup_create(setup_.limits.memory_bytes, setup_.limits.processes, worker_group_slack,
                       helpers, group_, error))
      return false;
  }
  const runner_config_t config = config_for(setup_, group_);
  const int image = runner_image_open();
  if (image < 0) {
    error = std::string("cannot make the runner's program file: ") + strerror(errno);
    return false;
  }
  helper_extras_t extras;
  extras.join = &group_.join_fds;
  extras.protect = true;
  std::vector<std::string> command = {"runner"};
  std::vector<int> files;  // what bwrap copies into the view
  extras.keep_fds = group_.run_join_fds;
  if (group_.cpu_fd >= 0) extras.keep_fds.push_back(group_.cpu_fd);
  if (sandboxed) {
    command = sandbox_command(setup_.sandbox, image, files);
    extras.die_with_starter = true;  // bwrap's --die-with-parent, without its gap
    extras.keep_fds.push_back(image);
    extras.keep_fds.insert(extras.keep_fds.end(), files.begin(), files.end());
  } else {
    extras.exec_fd = image;
  }
  int err[2];
  if (pipe2(err, O_CLOEXEC) != 0) {
    error = strerror(errno);
    close(image);
    for (int fd : files) close(fd);
    return false;
  }
  bool started = helper_start(command, err[1], runner_, extras);
  const int start_errno = errno;
  close(err[1]);
  close(image);
  for (int fd : files) close(fd);
  err_ = err[0];
  if (!started) {
    error = "cannot start " + command[0] + ": " + strerror(start_errno);
    close(err_);
    err_ = -1;
    return false;
  }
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
  std::string reply;
  if (send_message(runner_.to, instance) && recv_message(runner_.from, reply) &&
      unpack_run(reply, run)) {
    if (setup_.cgroup && cgroup_oom_kills(group_) > kills) run.memory_killed = true;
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
