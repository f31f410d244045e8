/*
 * Runs a child process with one pipe to its standard input and another from its standard output.
 * helper_start fills helper_t with the pid and the judge's two pipe ends; helper_stop closes them,
 * waits for the child and clears the struct. Each successful start needs a stop, or the child
 * stays unreaped.
 */
#include "helper.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

std::string self_path() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<size_t>(n));
}

bool helper_start(const std::vector<std::string>& argv, int err_fd, helper_t& h) {
  // Close-on-exec keeps these four ends out of other spawned programs; the copies adddup2 makes
  // stay open.
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return false;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  if (err_fd >= 0) posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
  // The judge ignores SIGPIPE; its helpers start with every default.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // Unless the judge drops its own out[1], reading h.from never reaches end of file.
  close(in[0]);
  close(out[1]);
  if (rc != 0) {
    close(in[1]);
    close(out[0]);
    return false;
  }
  h.pid = pid;
  h.to = in[1];
  h.from = out[0];
  return true;
}

int helper_stop(helper_t& h) {
  // Closing comes before waiting: a child that reads until end of input would otherwise never
  // exit.
  if (h.to >= 0) close(h.to);
  if (h.from >= 0) close(h.from);
  int status = 0;
  if (h.pid > 0)
    while (waitpid(h.pid, &status, 0) < 0 && errno == EINTR) {
    }
  h = helper_t{};
  return status;
}
