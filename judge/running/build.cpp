#include "running/build.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Files a build may write: its objects and its program, not a disk's worth.
constexpr rlim_t build_file_bytes = rlim_t{256} << 20;

}  // namespace

build_result_t run_build(const sandbox_setup_t& sandbox, const std::string& dir,
                         const std::vector<std::string>& command, double seconds, size_t output_bytes) {
  build_result_t r;
  const std::vector<std::string> full =
      sandbox.kind == sandbox_kind::bwrap ? sandbox_build_command(sandbox, dir, command) : command;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    r.started = false;
    r.output = std::string("cannot start the build: ") + strerror(errno) + "\n";
    return r;
  }
  const double start = now();
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    struct rlimit files = {build_file_bytes, build_file_bytes};
    setrlimit(RLIMIT_FSIZE, &files);
    signal(SIGPIPE, SIG_DFL);
    if (sandbox.kind == sandbox_kind::none && chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    for (const auto& w : full) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    dprintf(1, "%s: %s\n", argv[0], strerror(errno));
    _exit(127);
  }
  close(out[1]);
  if (pid < 0) {
    close(out[0]);
    r.started = false;
    r.output = std::string("cannot start the build: ") + strerror(errno) + "\n";
    return r;
  }
  setpgid(pid, pid);
  const double deadline = start + seconds;
  char buf[65536];
  for (;;) {
    double left = deadline - now();
    if (left <= 0) {
      r.timed_out = true;
      break;
    }
    struct pollfd p = {out[0], POLLIN, 0};
    int n = poll(&p, 1, static_cast<int>(left * 1000) + 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) continue;
    ssize_t got = read(out[0], buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (r.output.size() < output_bytes)
      r.output.append(buf, std::min(static_cast<size_t>(got), output_bytes - r.output.size()));
  }
  close(out[0]);
  // Whatever the build left running goes with it.
  kill(-pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  r.seconds = now() - start;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.ok = !r.timed_out && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}
