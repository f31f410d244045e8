#include "running/helper.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "running/keeper.h"

extern char** environ;

std::string self_path() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<size_t>(n));
}

namespace {

// The child's part, between fork and exec (async-signal-safe calls
// only): it ends with `starter` where asked, joins the control groups,
// asks the kernel to spare it, takes its pipes, drops the judge's signal
// settings, leaves the terminal's process group and becomes the helper;
// what failed goes back on `status_fd`.
[[noreturn]] void become_helper(const std::string& exec_path, std::vector<char*>& args,
                                const int in[2], const int out[2], int err_fd, int status_fd,
                                pid_t starter, const helper_extras_t& extras) {
  if (extras.kept) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);      // the keeper's word that the judge has ended
    if (getppid() != starter) _exit(127);  // the judge ended before the line above
  }
  // Out of the terminal's process group: Ctrl-C is the judge's to handle
  // (util/interrupt.h), and its helpers go on until it lets them go.
  setpgid(0, 0);
  int e = 0;
  if (extras.join)
    for (int fd : *extras.join)
      if (write(fd, "0", 1) != 1) e = errno;
  if (extras.protect) {
    int adj = open("/proc/self/oom_score_adj", O_WRONLY | O_CLOEXEC);
    if (adj >= 0) {
      if (write(adj, "-1000", 5) < 0) {  // allowed to root only
      }
      close(adj);
    }
  }
  dup2(in[0], 0);
  dup2(out[1], 1);
  if (err_fd >= 0) dup2(err_fd, 2);
  for (int fd : extras.keep_fds) fcntl(fd, F_SETFD, 0);
  // The judge ignores SIGPIPE; its helpers start with every default.
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  for (int s = 1; s < NSIG; ++s) sigaction(s, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (e == 0) {
    execve(exec_path.c_str(), args.data(), environ);
    e = errno;
  }
  if (write(status_fd, &e, sizeof e) < 0) {
  }
  _exit(127);
}

// The child's error before its exec, read from `status_fd` (closed on
// exec: nothing to read when it succeeded); 0 when there is none.
int start_error(pid_t pid, int status_fd) {
  int e = pid < 0 ? errno : 0;
  if (pid > 0) {
    ssize_t n;
    while ((n = read(status_fd, &e, sizeof e)) < 0 && errno == EINTR) {
    }
    if (n <= 0) e = 0;
  }
  return e;
}

}  // namespace

bool helper_start(const std::vector<std::string>& argv, int err_fd, helper_t& h,
                  const helper_extras_t& extras) {
  int in[2], out[2], status[2];
  if (pipe2(in, O_CLOEXEC) != 0) return false;
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(status, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return false;
  }
  // Everything the child needs is made before the fork: between fork and
  // exec only async-signal-safe calls.
  std::vector<std::string> words = argv;
  if (extras.kept) words.insert(words.begin(), {self_path(), internal_keeper});
  std::vector<char*> args;
  for (const auto& a : words) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const std::string exec_path =
      extras.exec_fd >= 0 ? "/proc/self/fd/" + std::to_string(extras.exec_fd) : words[0];
  const pid_t judge = getpid();
  pid_t pid = fork();
  if (pid == 0) become_helper(exec_path, args, in, out, err_fd, status[1], judge, extras);
  close(in[0]);
  close(out[1]);
  close(status[1]);
  const int e = start_error(pid, status[0]);
  close(status[0]);
  if (e != 0) {
    if (pid > 0)
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    close(in[1]);
    close(out[0]);
    errno = e;
    return false;
  }
  h.pid = pid;
  h.to = in[1];
  h.from = out[0];
  return true;
}

int helper_stop(helper_t& h) {
  if (h.to >= 0) close(h.to);
  if (h.from >= 0) close(h.from);
  int status = 0;
  if (h.pid > 0)
    while (waitpid(h.pid, &status, 0) < 0 && errno == EINTR) {
    }
  h = helper_t{};
  return status;
}
