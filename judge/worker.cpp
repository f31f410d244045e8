/*
 * Keeps a runner process, started from the judge's own binary, and exchanges messages with it.
 * Once start has seen the ready message, each run sends one instance and unpacks one reply. A
 * failure in that exchange goes to stop_and_explain, which ends the runner and turns what its
 * error pipe holds into the reason.
 */
#include "worker.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "channel.h"
#include "internal.h"

namespace {

std::string trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

bool worker_t::start(std::string& error) {
  const bool sandboxed = setup_.sandbox.kind != sandbox_kind::none;
  std::vector<std::string> command = {self_path(), internal_runner};
  std::vector<std::string> args = runner_arguments(
      sandboxed ? runner_place::namespace_init : runner_place::plain,
      sandboxed ? sandbox_tmp : setup_.tmp_dir, setup_.limits, setup_.program, setup_.argv);
  command.insert(command.end(), args.begin(), args.end());
  int err[2];
  if (pipe2(err, O_CLOEXEC) != 0) {
    error = strerror(errno);
    return false;
  }
  bool started = helper_start(sandbox_command(setup_.sandbox, command), err[1], runner_);
  // The read loop in stop_and_explain ends at end of file, which cannot come while this process
  // holds a write end too.
  close(err[1]);
  err_ = err[0];
  if (!started) {
    error = "cannot start " + sandbox_command(setup_.sandbox, command)[0];
    close(err_);
    err_ = -1;
    return false;
  }
  std::string ready;
  if (recv_message(runner_.from, ready) && ready == runner_ready) return true;
  error = stop_and_explain();
  return false;
}

// Drains the error pipe before stopping the runner. With no text there, the wait status supplies
// the reason, such as "the runner ended with status 3". The descriptors become -1 so that a later
// stop does not close them again.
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
  if (WIFSIGNALED(status)) return std::string("the runner was ended by ") + strsignal(WTERMSIG(status));
  return "the runner ended with status " + std::to_string(WEXITSTATUS(status));
}

bool worker_t::run(const std::string& instance, run_t& run, std::string& error) {
  std::string reply;
  if (send_message(runner_.to, instance) && recv_message(runner_.from, reply) &&
      unpack_run(reply, run))
    return true;
  error = stop_and_explain();
  return false;
}

void worker_t::stop() {
  if (runner_.pid > 0) helper_stop(runner_);
  if (err_ >= 0) close(err_);
  err_ = -1;
}
