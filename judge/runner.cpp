/*
 * Reads instances as messages on standard input, runs the program once on each, and answers with a
 * packed run_t on standard output until the input ends. runner_main sets up signals, the adoption
 * of orphans and the working directory once. For each instance run_once forks, start_program
 * applies the limits and executes the program in the child, and the parent polls the outputs, the
 * memory listener, child signals and its own input. Each run is ended and its directory emptied
 * before the answer goes out, so runs never overlap.
 */
#include "runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "channel.h"
#include "memwatch.h"
#include "outcome.h"
#include "sweep.h"

namespace {

const char kNamespace[] = "namespace";
const char kPlain[] = "plain";

struct config_t {
  runner_place place = runner_place::plain;
  std::string work_root;
  limits_t limits;
  std::string program;
  std::vector<std::string> argv;
  std::vector<std::string> env;
};

double now() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The pointers lead into `words`, which must outlive the result and not change while it is in use.
// execve needs the null at the end.
std::vector<char*> c_strings(std::vector<std::string>& words) {
  std::vector<char*> v;
  for (auto& w : words) v.push_back(&w[0]);
  v.push_back(nullptr);
  return v;
}

// A sealed in-memory copy of the instance, read from its start: standard
// input that the run can read, seek and reopen but not change.
int instance_file(const std::string& instance) {
  int fd = static_cast<int>(syscall(SYS_memfd_create, "instance", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (fd < 0) return -1;
  if (!write_all(fd, instance.data(), instance.size())) {
    close(fd);
    return -1;
  }
  // The seals come after the write, which F_SEAL_WRITE would refuse, and they need
  // MFD_ALLOW_SEALING from the creation.
  fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
  // The child's descriptor shares this offset; left at the end after the write, it would give the
  // program an empty input.
  lseek(fd, 0, SEEK_SET);
  return fd;
}

void set_limit(int resource, rlim_t soft, rlim_t hard) {
  struct rlimit r = {soft, hard};
  setrlimit(resource, &r);
}

// In the child: everything a run starts with, then the program.
[[noreturn]] void start_program(const config_t& cfg, pid_t runner, const std::string& dir,
                                int in_fd, int out_fd, int err_fd, int status_fd, int sock,
                                char* const* argv, char* const* envp) {
  setsid();
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != runner) _exit(127);  // the runner ended before the line above
  // Ignored signals and the blocked mask survive execve, so without this reset the program would
  // inherit the runner's ignored SIGPIPE and blocked SIGCHLD.
  for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // dup2 leaves close-on-exec off on the copies, so these three stay open in the program while
  // their sources close.
  dup2(in_fd, 0);
  dup2(out_fd, 1);
  dup2(err_fd, 2);
  int e = 0;
  // The error is kept for the status pipe, and the program is not started in a wrong directory.
  if (chdir(dir.c_str()) != 0) e = errno;
  const limits_t& l = cfg.limits;
  set_limit(RLIMIT_AS, l.memory_bytes, l.memory_bytes);
  // This limit counts whole seconds, so 2.5 becomes 3: SIGXCPU comes at 3 seconds of CPU time and
  // SIGKILL at 4. run_once compares the measured time with the exact limit afterwards.
  rlim_t cpu = static_cast<rlim_t>(std::ceil(l.time_seconds));
  if (cpu < 1) cpu = 1;
  set_limit(RLIMIT_CPU, cpu, cpu + 1);
  set_limit(RLIMIT_FSIZE, l.output_bytes, l.output_bytes);
  set_limit(RLIMIT_CORE, 0, 0);
  int listener = memwatch_install();
  send_fd(sock, listener);
  if (listener >= 0) close(listener);
  // No descriptor but the three standard ones reaches the program.
  if (syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */) != 0) {
    // Does the same one descriptor at a time where the close_range call fails, for instance on a
    // kernel without it.
    for (int fd = 3; fd < 65536; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  if (e == 0) {
    execve(cfg.program.c_str(), argv, envp);
    e = errno;
  }
  // Reached only when the program did not start. The descriptors were marked rather than closed so
  // that this one still works here; a successful execve closes it, and the parent then reads the
  // end of the pipe without an error number.
  write_all(status_fd, &e, sizeof e);
  _exit(127);
}

// Appends what fd has to `text` while the run's output stays within the
// limit; returns false once fd has ended.
bool take_output(int fd, std::string& text, uint64_t& total, uint64_t limit, bool& exceeded) {
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // EAGAIN means that a non-blocking pipe is empty for now; any other error counts as the end of
    // the stream.
    if (n < 0) return errno == EAGAIN;
    if (n == 0) return false;
    size_t keep = static_cast<size_t>(n);
    // `total` is shared by both streams and never passes `limit`, so the subtraction cannot wrap.
    // With 90 of 100 bytes taken, a read of 30 keeps 10 and sets `exceeded`; output of exactly 100
    // bytes does not.
    if (total + keep > limit) {
      keep = static_cast<size_t>(limit - total);
      exceeded = true;
    }
    text.append(buf, keep);
    total += keep;
    if (exceeded) return true;
  }
}

// The judge is gone: end the run and the runner.
[[noreturn]] void abandon(const config_t& cfg, pid_t main) {
  ended_t ignored;
  end_everything(cfg.place == runner_place::namespace_init, main, ignored);
  // Only in plain mode did the runner create this directory itself.
  if (cfg.place == runner_place::plain) remove_directory(cfg.work_root);
  _exit(0);
}

// The run's working directory: one path per runner, made afresh (empty,
// mode 0700) before every run and emptied after it. Whatever a run left in
// its place (a file, a link) is removed first.
std::string fresh_directory(const config_t& cfg) {
  std::string dir = cfg.work_root + "/run";
  struct stat st;
  // lstat does not follow links, so a link left here is itself removed, not what it points to.
  if (lstat(dir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) unlink(dir.c_str());
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  // EEXIST was accepted above, so what is there now must be checked to be a real directory.
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  chmod(dir.c_str(), 0700);
  return dir;
}

run_t run_once(const config_t& cfg, const std::string& instance, int sigchld_fd,
               std::vector<char*>& argv) {
  run_t run;
  // The clock starts before the setup, so making the pipes and forking count towards the time
  // limit.
  const double start = now();
  int in_fd = instance_file(instance);
  const std::string dir = fresh_directory(cfg);
  int out_p[2], err_p[2], status_p[2], sock[2];
  if (in_fd < 0 || dir.empty() || pipe2(out_p, O_CLOEXEC) != 0 ||
      pipe2(err_p, O_CLOEXEC) != 0 || pipe2(status_p, O_CLOEXEC) != 0 ||
      socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sock) != 0) {
    perror("tamrilo8-hw12k-judge runner");
    _exit(3);
  }
  // The environment: the judge's PATH, and the run's directory as home and
  // place for temporary files.
  std::vector<std::string> env = cfg.env;
  env.push_back("HOME=" + dir);
  env.push_back("TMPDIR=" + dir);
  // Taken only after the last push_back, which could move the strings and leave the pointers
  // dangling.
  std::vector<char*> envp = c_strings(env);
  const pid_t runner = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    perror("tamrilo8-hw12k-judge runner: fork");
    _exit(3);
  }
  if (pid == 0)
    start_program(cfg, runner, dir, in_fd, out_p[1], err_p[1], status_p[1], sock[1], argv.data(),
                  envp.data());
  // The parent must give up its copies of the write ends, or the pipes would never report their
  // end and the read of the status pipe would hang.
  close(in_fd);
  close(out_p[1]);
  close(err_p[1]);
  close(status_p[1]);
  close(sock[1]);
  // Read in the order in which the child sends: first the listener, then the outcome of the start.
  int listener = recv_fd(sock[0]);
  close(sock[0]);
  int start_errno = 0;
  // Waits until the child either executes the program, which closes the pipe, or writes the error
  // number that kept it from starting.
  if (read_all(status_p[0], &start_errno, sizeof start_errno)) {
    run.started = false;
    run.start_errno = start_errno;
  }
  close(status_p[0]);

  ended_t main_end;
  uint64_t total = 0;
  const uint64_t limit = cfg.limits.output_bytes;
  bool out_open = run.started, err_open = run.started;
  // Non-blocking, so that draining one quiet stream cannot hold up the deadline or the other
  // events.
  fcntl(out_p[0], F_SETFL, O_NONBLOCK);
  fcntl(err_p[0], F_SETFL, O_NONBLOCK);
  const double deadline = start + cfg.limits.time_seconds;
  while (run.started && !main_end.reaped && !run.output_exceeded) {
    double left = deadline - now();
    if (left <= 0) {
      run.time_exceeded = true;
      break;
    }
    // poll passes over negative descriptors, so a stream that has ended or a closed listener drops
    // out without shifting the indices used below.
    struct pollfd fds[5] = {{0, POLLIN, 0},
                            {sigchld_fd, POLLIN, 0},
                            {out_open ? out_p[0] : -1, POLLIN, 0},
                            {err_open ? err_p[0] : -1, POLLIN, 0},
                            {listener, POLLIN, 0}};
    // Rounded up, so that a remaining 0.4 ms waits 1 ms instead of spinning with a timeout of
    // zero.
    int ms = static_cast<int>(std::ceil(left * 1000));
    if (poll(fds, 5, ms) < 0 && errno != EINTR) break;
    // Any event here, data as well as a hang-up, is taken to mean that the judge is gone, so the
    // next instance must not be sent before the answer to this one.
    if (fds[0].revents) abandon(cfg, pid);
    if (fds[4].revents & POLLIN) {
      uint64_t refused = 0;
      if (memwatch_answer(listener, cfg.limits.memory_bytes, refused)) {
        run.memory_refused = true;
        run.refused_bytes = refused;
      }
    } else if (fds[4].revents) {
      close(listener);  // the last watched process has ended
      listener = -1;
    }
    if (fds[2].revents)
      out_open = take_output(out_p[0], run.outcome.out, total, limit, run.output_exceeded);
    if (fds[3].revents && !run.output_exceeded)
      err_open = take_output(err_p[0], run.outcome.err, total, limit, run.output_exceeded);
    if (fds[1].revents) {
      struct signalfd_siginfo info;
      // Several SIGCHLD can merge into one record, so the records are only drained, and wait4 is
      // asked about the main process directly. It must not block, as the signal may come from an
      // adopted orphan.
      while (read(sigchld_fd, &info, sizeof info) > 0) {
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
  const double end = now();
  // Must come before the blocking reads below: a process left alive with a write end open would
  // keep them from ever ending.
  end_everything(cfg.place == runner_place::namespace_init, pid, main_end);
  if (listener >= 0) close(listener);
  // Every writer has ended: what the pipes still hold is the rest of the output.
  fcntl(out_p[0], F_SETFL, 0);
  fcntl(err_p[0], F_SETFL, 0);
  while (out_open && !run.output_exceeded)
    out_open = take_output(out_p[0], run.outcome.out, total, limit, run.output_exceeded);
  while (err_open && !run.output_exceeded)
    err_open = take_output(err_p[0], run.outcome.err, total, limit, run.output_exceeded);
  close(out_p[0]);
  close(err_p[0]);
  if (cfg.place == runner_place::namespace_init) {
    empty_directory_at(cfg.work_root.c_str());  // the private /tmp: nothing stays for the next run
    empty_directory_at("/dev/shm");
  } else {
    empty_directory_at(dir.c_str());
  }

  const int st = main_end.status;
  if (WIFSIGNALED(st)) run.outcome.signal = WTERMSIG(st);
  if (WIFEXITED(st)) run.outcome.status = WEXITSTATUS(st);
  const struct rusage& u = main_end.usage;
  run.cpu_seconds = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                    static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  run.wall_seconds = end - start;
  // CPU time can pass the limit before the wall clock does: two threads busy for 1.5 seconds use 3
  // seconds, over a limit of 2.
  if (run.outcome.signal == SIGXCPU || run.cpu_seconds > cfg.limits.time_seconds)
    run.time_exceeded = true;
  // The file size limit raises this signal, so a file grown too large counts as too much output.
  if (run.outcome.signal == SIGXFSZ) run.output_exceeded = true;
  // The child's exit with 127 after a failed start must not pass for the program's own status.
  if (!run.started) run.outcome = outcome_t{};
  return run;
}

// Refuses an empty string, trailing characters and a number too large for the type; `v` is set
// only on success.
bool parse_u64(const char* s, uint64_t& v) {
  char* end;
  errno = 0;
  unsigned long long x = strtoull(s, &end, 10);
  if (errno || end == s || *end) return false;
  v = x;
  return true;
}

}  // namespace

// The order must match what runner_main reads, where the mode is argv[1]. The time travels as
// whole microseconds, so 2.5 seconds is sent as 2500000.
std::vector<std::string> runner_arguments(runner_place place, const std::string& work_root,
                                          const limits_t& limits, const std::string& program,
                                          const std::vector<std::string>& argv) {
  std::vector<std::string> a = {place == runner_place::namespace_init ? kNamespace : kPlain,
                                work_root,
                                std::to_string(static_cast<uint64_t>(limits.time_seconds * 1e6)),
                                std::to_string(limits.memory_bytes),
                                std::to_string(limits.output_bytes),
                                program};
  a.insert(a.end(), argv.begin(), argv.end());
  return a;
}

// runner = MODE WORK_ROOT TIME_US MEMORY OUTPUT PROGRAM ARGV0 {ARG}
int runner_main(int argc, char** argv) {
  config_t cfg;
  uint64_t time_us = 0;
  if (argc < 7 || !parse_u64(argv[3], time_us) || !parse_u64(argv[4], cfg.limits.memory_bytes) ||
      !parse_u64(argv[5], cfg.limits.output_bytes) ||
      (strcmp(argv[1], kNamespace) != 0 && strcmp(argv[1], kPlain) != 0)) {
    fprintf(stderr, "tamrilo8-hw12k-judge runner: bad arguments\n");
    return 2;
  }
  cfg.place = strcmp(argv[1], kNamespace) == 0 ? runner_place::namespace_init : runner_place::plain;
  cfg.limits.time_seconds = static_cast<double>(time_us) / 1e6;
  cfg.program = argv[6];
  for (int i = 7; i < argc; ++i) cfg.argv.push_back(argv[i]);
  // Without an ARGV0 the program's path takes its place.
  if (cfg.argv.empty()) cfg.argv.push_back(cfg.program);
  // Signalling every process is only safe where every process is the run's.
  if (cfg.place == runner_place::namespace_init && getpid() != 1) {
    fprintf(stderr, "tamrilo8-hw12k-judge runner: not the first process of its namespace\n");
    return 2;
  }
  // A send to a judge that is gone then fails with an error and leaves the loop below, so that the
  // cleanup still happens.
  signal(SIGPIPE, SIG_IGN);
  if (cfg.place == runner_place::plain) {
    // Out of the terminal's reach: the runner ends when the judge does.
    signal(SIGINT, SIG_IGN);
    signal(SIGQUIT, SIG_IGN);
    setsid();
  }
  // Processes whose parent has ended are handed to the runner instead of to init, so it can still
  // wait for them.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  prctl(PR_SET_DUMPABLE, 0);
  sigset_t chld;
  sigemptyset(&chld);
  sigaddset(&chld, SIGCHLD);
  // The signal must be blocked before it is read through the descriptor, or it would be handled by
  // default and never arrive there.
  sigprocmask(SIG_BLOCK, &chld, nullptr);
  int sigchld_fd = signalfd(-1, &chld, SFD_CLOEXEC | SFD_NONBLOCK);

  if (cfg.place == runner_place::plain) {
    std::string t = argv[2];
    t += "/tamrilo8-hw12k-judge-XXXXXX";
    if (!mkdtemp(&t[0])) {
      perror("tamrilo8-hw12k-judge runner: working directory");
      return 2;
    }
    cfg.work_root = t;
  } else {
    cfg.work_root = argv[2];
  }

  const char* path = getenv("PATH");
  cfg.env.push_back(std::string("PATH=") + (path ? path : "/usr/local/bin:/usr/bin:/bin"));
  std::vector<char*> argv_c = c_strings(cfg.argv);

  // Sent only once the setup is complete, so its arrival means that instances can be sent.
  if (!send_message(1, runner_ready)) return 2;
  std::string instance;
  while (recv_message(0, instance)) {
    run_t run = run_once(cfg, instance, sigchld_fd, argv_c);
    if (!send_message(1, pack_run(run))) break;
  }
  if (cfg.place == runner_place::plain) remove_directory(cfg.work_root);
  return 0;
}
