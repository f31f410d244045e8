// The runner: the small program that starts every run of the program under
// test and ends everything the run started. One runner serves one worker of
// the judge: it reads its configuration (runner_config.h) and then instances
// from standard input, and answers each with the run (outcome.h) on standard
// output. It holds nothing of the reference, the corpus or any answer.
//
// Inside the sandbox it is the first process of a process namespace of its
// own: it may signal every other process there, and none of them can signal
// it. Without a sandbox it is the subreaper of every process that a run
// starts, and ends them by walking its tree of descendants.
//
// Each run: a fresh empty working directory; standard input a pipe that the
// runner fills with the instance; standard output and error pipes to the
// runner; its own session and process group; where given, a control group
// of its own (the runs' group of the worker's, cgroup.h), an IPC namespace
// of its own and a user of its own (not the runner's, with no capability;
// outside a sandbox, every IPC object and shared file of that user is
// removed after the run);
// a new session keyring, linked to none of the runner's; the system-call
// filter (syscall_filter.h); limits on CPU time per process, file size,
// core files and, where asked, address space and processes; no descriptor
// but the three; the default signal actions; a limit on the processor time
// of all its processes (its group's, or its own and its waited-for
// children's), a wall-time limit and an output limit that the runner
// enforces by stopping the run; the memory watch (memwatch.h) where asked
// and where the kernel has it.
#include <fcntl.h>
#include <grp.h>
#include <linux/keyctl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runner_config.h"
#include "running/cgroup.h"
#include "running/channel.h"
#include "running/memwatch.h"
#include "running/outcome.h"
#include "running/sweep.h"
#include "running/syscall_filter.h"
#include "util/clock.h"

namespace {

const char program_name[] = "runner";

// Where the kernel has no close_range: the descriptors below this number
// are marked close-on-exec one by one.
constexpr int descriptors_marked = 65536;

std::vector<char*> c_strings(std::vector<std::string>& words) {
  std::vector<char*> v;
  for (auto& w : words) v.push_back(&w[0]);
  v.push_back(nullptr);
  return v;
}

[[noreturn]] void fail(const char* what) {
  fprintf(stderr, "%s: %s: %s\n", program_name, what, strerror(errno));
  _exit(3);
}

void set_limit(int resource, rlim_t soft, rlim_t hard) {
  struct rlimit r = {soft, hard};
  setrlimit(resource, &r);
}

// The runner's state across runs.
struct runner_t {
  runner_config_t cfg;
  std::string dir;  // the runs' working directory
  int sigchld_fd = -1;
  int processors = 1;  // how many may run the run's processes at once
  std::vector<sock_filter> filter;
  std::vector<char*> argv, envp;
  std::vector<std::string> env;  // what envp points into
};

// The descriptors of one run, as the runner holds them.
struct run_fds_t {
  int input = -1;  // write end of the program's standard input
  int out = -1;    // read ends of its standard output and error
  int err = -1;
  int status = -1;    // carries errno when the program cannot be executed
  int listener = -1;  // memory requests (memwatch.h), or -1
};

// The ends that the child keeps.
struct child_fds_t {
  int input, out, err, status, sock;
};

// In the child: everything a run starts with, then the program.
[[noreturn]] void start_program(const runner_t& r, pid_t runner, const child_fds_t& fds) {
  setsid();
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != runner) _exit(127);  // the runner ended before the line above
  for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  dup2(fds.input, 0);
  dup2(fds.out, 1);
  dup2(fds.err, 2);
  const runner_config_t& c = r.cfg;
  int e = 0;
  if (!cgroup_join(c.group_fds)) e = errno;
  // The run goes before the runner when memory runs out.
  int adj = open("/proc/self/oom_score_adj", O_WRONLY | O_CLOEXEC);
  if (adj >= 0) {
    write_all(adj, "1000", 4);
    close(adj);
  }
  // A user of its own may go without (its objects are removed after it).
  if (e == 0 && c.fresh_ipc && unshare(CLONE_NEWIPC) != 0 && !c.own_user) e = errno;
  // A key store of its own: nothing the runner's session holds.
  syscall(SYS_keyctl, KEYCTL_JOIN_SESSION_KEYRING, nullptr);
  if (e == 0 && chdir(r.dir.c_str()) != 0) e = errno;
  if (c.memory_bytes) set_limit(RLIMIT_AS, c.memory_bytes, c.memory_bytes);
  rlim_t cpu = static_cast<rlim_t>(std::ceil(c.time_seconds));
  if (cpu < 1) cpu = 1;
  set_limit(RLIMIT_CPU, cpu, cpu + 1);
  if (c.file_bytes) set_limit(RLIMIT_FSIZE, c.file_bytes, c.file_bytes);
  set_limit(RLIMIT_CORE, 0, 0);
  if (c.process_limit) set_limit(RLIMIT_NPROC, c.process_limit, c.process_limit);
  if (e == 0 && c.run_uid != 0) {
    const gid_t id = c.run_uid;
    // Leaving root drops every capability.
    if (setgroups(0, nullptr) != 0 || setresgid(id, id, id) != 0 || setresuid(id, id, id) != 0)
      e = errno;
  }
  // Where the kernel has no filters at all (an emulator), --check-sandbox says so.
  if (e == 0 && !r.filter.empty() && !syscall_filter_install(r.filter) && errno != EINVAL &&
      errno != ENOSYS)
    e = errno;
  int listener = c.watch_memory ? memwatch_install() : -1;
  send_fd(fds.sock, listener);
  if (listener >= 0) close(listener);
  // No descriptor but the three standard ones reaches the program.
  if (syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */) != 0) {
    for (int fd = 3; fd < descriptors_marked; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  if (e == 0) {
    execve(c.program.c_str(), r.argv.data(), r.envp.data());
    e = errno;
  }
  write_all(fds.status, &e, sizeof e);
  _exit(127);
}

// Appends what fd has to `text` while the run's output stays within the
// limit; returns false once fd has ended.
bool take_output(int fd, std::string& text, uint64_t& total, uint64_t limit, bool& exceeded) {
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno == EAGAIN;
    if (n == 0) return false;
    size_t keep = static_cast<size_t>(n);
    if (total + keep > limit) {
      keep = static_cast<size_t>(limit - total);
      exceeded = true;
    }
    text.append(buf, keep);
    total += keep;
    if (exceeded) return true;
  }
}

// Writes what the pipe takes of the instance from `sent` on; closes the
// pipe (and sets fd to -1) once all is written or the reader has gone.
void give_input(int& fd, const std::string& instance, size_t& sent) {
  while (sent < instance.size()) {
    ssize_t n = write(fd, instance.data() + sent, instance.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    if (n <= 0) break;  // the program closed its input
    sent += static_cast<size_t>(n);
  }
  close(fd);
  fd = -1;
}

// The judge is gone: end the run and the runner.
[[noreturn]] void abandon(const runner_t& r, pid_t main) {
  ended_t ignored;
  end_everything(r.cfg.namespace_init, main, ignored);
  if (!r.cfg.namespace_init) remove_directory(r.dir);
  if (r.cfg.own_user) {
    remove_ipc_objects_of(r.cfg.run_uid);
    remove_files_of(r.cfg.run_uid);
  }
  _exit(0);
}

// The working directory, empty, mode 0700. Whatever a run left in its
// place (a file, a link) is removed first.
bool fresh_directory(const std::string& dir, uid_t owner) {
  struct stat st;
  if (lstat(dir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) unlink(dir.c_str());
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  empty_directory_at(dir.c_str());
  chmod(dir.c_str(), 0700);
  return owner == 0 || chown(dir.c_str(), owner, owner) == 0;
}

// Step 1: the pipes and the directory; then the child is started.
pid_t start_run(const runner_t& r, run_fds_t& fds) {
  int in_p[2], out_p[2], err_p[2], status_p[2], sock[2];
  if (!fresh_directory(r.dir, r.cfg.run_uid)) fail("working directory");
  if (pipe2(in_p, O_CLOEXEC) != 0 || pipe2(out_p, O_CLOEXEC) != 0 || pipe2(err_p, O_CLOEXEC) != 0 ||
      pipe2(status_p, O_CLOEXEC) != 0 ||
      socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sock) != 0)
    fail("pipes");
  fcntl(in_p[1], F_SETPIPE_SZ, 1 << 20);  // most instances in one write
  const pid_t runner = getpid();
  const pid_t pid = fork();
  if (pid < 0) fail("fork");
  if (pid == 0) start_program(r, runner, {in_p[0], out_p[1], err_p[1], status_p[1], sock[1]});
  for (int fd : {in_p[0], out_p[1], err_p[1], status_p[1], sock[1]}) close(fd);
  fds.listener = recv_fd(sock[0]);
  close(sock[0]);
  fds.input = in_p[1];
  fds.out = out_p[0];
  fds.err = err_p[0];
  fds.status = status_p[0];
  for (int fd : {fds.input, fds.out, fds.err}) fcntl(fd, F_SETFL, O_NONBLOCK);
  return pid;
}

// Step 2: feeds the input and takes the output until the main process ends
// or a limit is reached.
void watch_run(const runner_t& r, pid_t pid, const std::string& instance, run_fds_t& fds,
               run_t& run, ended_t& main_end, bool& out_open, bool& err_open, uint64_t& total,
               double start, double cpu_start) {
  enum slot { judge, child, input, out, err, memory, slots };
  size_t sent = 0;
  const uint64_t limit = r.cfg.output_bytes;
  const double deadline = start + r.cfg.wall_seconds;
  // When the group's processor time is next read: no sooner than the run
  // could have used it all.
  double cpu_check = start + r.cfg.time_seconds / r.processors;
  while (!main_end.reaped && !run.output_exceeded) {
    const double t = now();
    double left = deadline - t;
    if (t >= cpu_check && cpu_start >= 0) {
      const double cpu_left = r.cfg.time_seconds - (cgroup_cpu_seconds(r.cfg.cpu_fd) - cpu_start);
      if (cpu_left < 0) left = 0;
      cpu_check = t + std::max(cpu_left / r.processors, 0.01);
    }
    if (left <= 0) {
      run.time_exceeded = true;
      break;
    }
    if (cpu_start >= 0) left = std::min(left, cpu_check - t);
    struct pollfd p[slots] = {};
    p[judge] = {0, POLLIN, 0};
    p[child] = {r.sigchld_fd, POLLIN, 0};
    p[input] = {fds.input, POLLOUT, 0};
    p[out] = {out_open ? fds.out : -1, POLLIN, 0};
    p[err] = {err_open ? fds.err : -1, POLLIN, 0};
    p[memory] = {fds.listener, POLLIN, 0};
    if (poll(p, slots, static_cast<int>(std::ceil(std::max(left, 0.0) * 1000))) < 0 &&
        errno != EINTR)
      break;
    if (p[judge].revents) abandon(r, pid);
    if (p[input].revents) give_input(fds.input, instance, sent);
    if (p[memory].revents & POLLIN) {
      uint64_t refused = 0;
      if (memwatch_answer(fds.listener, r.cfg.memory_bytes, refused)) {
        run.memory_refused = true;
        run.refused_bytes = refused;
      }
    } else if (p[memory].revents) {
      close(fds.listener);  // the last watched process has ended
      fds.listener = -1;
    }
    if (p[out].revents)
      out_open = take_output(fds.out, run.outcome.out, total, limit, run.output_exceeded);
    if (p[err].revents && !run.output_exceeded)
      err_open = take_output(fds.err, run.outcome.err, total, limit, run.output_exceeded);
    if (p[child].revents) {
      struct signalfd_siginfo info;
      while (read(r.sigchld_fd, &info, sizeof info) > 0) {
      }
      int status;
      struct rusage usage;
      if (wait4(pid, &status, WNOHANG | __WALL, &usage) == pid) {
        main_end.reaped = true;
        main_end.status = status;
        main_end.usage = usage;
      }
    }
  }
}

// Step 3: ends every process of the run, takes the rest of its output and
// empties every place it could write to.
void end_run(const runner_t& r, pid_t pid, run_fds_t& fds, run_t& run, ended_t& main_end,
             bool out_open, bool err_open, uint64_t& total) {
  // Every process of the run is below the runner (its subreaper), or in
  // its namespace: the runner ends its own processes and nobody else's,
  // whatever user numbers other judges of the machine give their runs.
  end_everything(r.cfg.namespace_init, pid, main_end);
  for (int* fd : {&fds.input, &fds.listener})
    if (*fd >= 0) close(*fd);
  // Every writer has ended: what the pipes still hold is the rest of the output.
  const uint64_t limit = r.cfg.output_bytes;
  fcntl(fds.out, F_SETFL, 0);
  fcntl(fds.err, F_SETFL, 0);
  while (out_open && !run.output_exceeded)
    out_open = take_output(fds.out, run.outcome.out, total, limit, run.output_exceeded);
  while (err_open && !run.output_exceeded)
    err_open = take_output(fds.err, run.outcome.err, total, limit, run.output_exceeded);
  close(fds.out);
  close(fds.err);
  empty_directory_at(r.dir.c_str());
  for (const auto& place : r.cfg.scratch) empty_directory_at(place.c_str());
  // Inside the sandbox without an IPC namespace per run, its objects go.
  if (r.cfg.namespace_init && !r.cfg.fresh_ipc) remove_ipc_objects();
  // A user of its own leaves nothing in the machine's shared places.
  if (r.cfg.own_user) {
    remove_ipc_objects_of(r.cfg.run_uid);
    remove_files_of(r.cfg.run_uid);
  }
}

// Step 4: how the run ended, from its status and its use of the machine:
// the processor time of its group where it has one, else of its main
// process and the children that one waited for.
void account(const runner_t& r, const ended_t& main_end, run_t& run, double start,
             double cpu_start) {
  const int st = main_end.status;
  if (WIFSIGNALED(st)) run.outcome.signal = WTERMSIG(st);
  if (WIFEXITED(st)) run.outcome.status = WEXITSTATUS(st);
  const struct rusage& u = main_end.usage;
  run.cpu_seconds = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                    static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  if (cpu_start >= 0)
    run.cpu_seconds = std::max(run.cpu_seconds, cgroup_cpu_seconds(r.cfg.cpu_fd) - cpu_start);
  run.wall_seconds = now() - start;
  if (run.outcome.signal == SIGXCPU || run.cpu_seconds > r.cfg.time_seconds)
    run.time_exceeded = true;
  if (run.outcome.signal == SIGXFSZ) run.output_exceeded = true;
}

run_t run_once(const runner_t& r, const std::string& instance) {
  run_t run;
  const double start = now();
  const double cpu_start = cgroup_cpu_seconds(r.cfg.cpu_fd);
  run_fds_t fds;
  const pid_t pid = start_run(r, fds);
  int start_errno = 0;
  if (read_all(fds.status, &start_errno, sizeof start_errno)) {
    run.started = false;
    run.start_errno = start_errno;
  }
  close(fds.status);
  ended_t main_end;
  uint64_t total = 0;
  bool out_open = run.started, err_open = run.started;
  if (run.started)
    watch_run(r, pid, instance, fds, run, main_end, out_open, err_open, total, start, cpu_start);
  end_run(r, pid, fds, run, main_end, out_open, err_open, total);
  account(r, main_end, run, start, cpu_start);
  if (!run.started) run.outcome = outcome_t{};
  return run;
}

}  // namespace

int main() {
  runner_t r;
  std::string first;
  if (!recv_message(0, first) || !unpack_config(first, r.cfg)) {
    fprintf(stderr, "%s: no configuration\n", program_name);
    return 2;
  }
  // Signalling every process is only safe where every process is the run's.
  if (r.cfg.namespace_init && getpid() != 1) {
    fprintf(stderr, "%s: not the first process of its namespace\n", program_name);
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  if (!r.cfg.namespace_init) {
    // Out of the terminal's reach: the runner ends when the judge does.
    signal(SIGINT, SIG_IGN);
    signal(SIGQUIT, SIG_IGN);
    setsid();
  }
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  prctl(PR_SET_DUMPABLE, 0);
  sigset_t chld;
  sigemptyset(&chld);
  sigaddset(&chld, SIGCHLD);
  sigprocmask(SIG_BLOCK, &chld, nullptr);
  r.sigchld_fd = signalfd(-1, &chld, SFD_CLOEXEC | SFD_NONBLOCK);
  cpu_set_t cpus;
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) r.processors = std::max(CPU_COUNT(&cpus), 1);
  r.filter = syscall_filter_program();
  for (int fd : r.cfg.group_fds) fcntl(fd, F_SETFD, FD_CLOEXEC);
  if (r.cfg.cpu_fd >= 0) fcntl(r.cfg.cpu_fd, F_SETFD, FD_CLOEXEC);

  r.env = r.cfg.env;
  if (r.cfg.namespace_init) {
    r.dir = r.cfg.work_dir;
  } else {
    // A directory of its own below the given one, home and place for
    // temporary files of every run.
    std::string t = r.cfg.work_dir + "/run-XXXXXX";
    if (!mkdtemp(&t[0])) fail("working directory");
    r.dir = t;
    r.env.push_back("HOME=" + r.dir);
    r.env.push_back("TMPDIR=" + r.dir);
  }
  r.argv = c_strings(r.cfg.argv);
  r.envp = c_strings(r.env);

  if (!send_message(1, runner_ready)) return 2;
  std::string instance;
  while (recv_message(0, instance)) {
    run_t run = run_once(r, instance);
    if (!send_message(1, pack_run(run))) break;
  }
  if (!r.cfg.namespace_init) remove_directory(r.dir);
  return 0;
}
