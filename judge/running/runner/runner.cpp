// The runner: the small program that starts every run of the program under
// test (and every build of a submission) and ends everything it started.
// One runner serves one worker of the judge: it reads its configuration
// (runner_config.h) and then instances from standard input, and answers
// each with the run (outcome.h) on standard output. It holds nothing of
// the reference, the corpus or any answer.
//
// Inside the sandbox it is the first process of a process namespace of its
// own: it may signal every other process there, and none of them can signal
// it. Without a sandbox it is the subreaper of every process that a run
// starts, and ends them by walking its tree of descendants.
//
// Once it has its configuration, before the first run, it installs the
// system-call filter (syscall_filter.h) on itself: every process of every
// run descends from it and inherits the filter, which nothing can remove,
// and no run pays for installing it anew. The calls the runner still makes
// for each run are ones the filter allows any process (a run's own lack of
// capabilities, not the filter, keeps it from the privileged ones).
//
// Each run: a fresh empty working directory; standard input a pipe that the
// runner fills with the instance; standard output and error pipes to the
// runner; its own session and process group; where given, a control group
// of its own (the runs' group of the worker's, cgroup.h), an IPC namespace
// of its own, a PID namespace of its own (below a first process that waits
// for it and reports how it ended) and a user of its own (not the runner's,
// with no capability; outside a sandbox, every IPC object and file of that
// user in the machine's shared places is removed after the run); a new
// session keyring, linked to none of the runner's; limits on CPU time per
// process, file size, core files and, where asked, address space and
// processes; no descriptor but the three; the default signal actions; a
// limit on the processor time of all its processes (its group's, or its
// own and its waited-for children's), a wall-time limit, an output limit
// on the bytes it writes and, as a user of its own, a limit on what it has
// in the shared places, which the runner enforces by stopping the run; the
// memory watch (memwatch.h) where asked and where the kernel has it. Of
// each output stream the runner keeps the first bytes and a digest of all.
#include <fcntl.h>
#include <linux/keyctl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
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

#include "run_start.h"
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

// How often a run as a user of its own has what it holds in the shared
// places counted, at most.
constexpr double place_check_seconds = 0.05;

[[noreturn]] void fail(const char* what) {
  fprintf(stderr, "%s: %s: %s\n", program_name, what, strerror(errno));
  _exit(3);
}

// One output stream of a run, as the runner takes it.
struct stream_t {
  int fd = -1;
  bool open = false;
  std::string* kept = nullptr;  // its first bytes
  digest_t digest;              // of all its bytes
};

// One run, from its start to its account.
struct run_state_t {
  run_t run;
  run_fds_t fds;
  pid_t pid = -1;  // the run's first process
  ended_t main_end;
  stream_t out, err;
  uint64_t total = 0;  // the bytes of both streams, as the program wrote them
  size_t sent = 0;     // the bytes of the instance written to it
  double start = 0, cpu_start = -1;
  double cpu_check = 0, place_check = 0;  // when each is next looked at
  bool cpu_out = false;                   // its processor time was used up
  bool reported = false;  // the first process of its namespace reported: all else has ended
};

// Takes what the stream has: its first kept_bytes, its digest and its
// count in `s.total`, while the output stays within the limit. Returns
// false once the stream has ended.
bool take_output(const runner_t& r, run_state_t& s, stream_t& st) {
  char buf[65536];
  for (;;) {
    ssize_t n = read(st.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno == EAGAIN;
    if (n == 0) return false;
    const size_t got = static_cast<size_t>(n);
    s.total += got;
    st.digest.add(buf, got);
    const size_t room = r.cfg.kept_bytes - std::min(st.kept->size(), r.cfg.kept_bytes);
    st.kept->append(buf, std::min(got, room));
    if (r.cfg.output_bytes && s.total > r.cfg.output_bytes) {
      s.run.output_exceeded = true;
      return true;
    }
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

// What a run as a user of its own leaves: its processes (a build's, which
// may have left the runner's tree), IPC objects and files in the shared
// places, but the working directory, which the caller empties or keeps.
void sweep_user(const runner_t& r) {
  if (!r.cfg.own_user) return;
  if (r.cfg.build) end_processes_of(r.cfg.run_uid);
  remove_ipc_objects_of(r.cfg.run_uid);
  remove_files_of(r.cfg.run_uid, r.dir_place);
}

// The judge is gone: end the run and the runner.
[[noreturn]] void abandon(const runner_t& r, pid_t main) {
  ended_t ignored;
  end_everything(r.cfg.namespace_init, main, ignored);
  if (!r.cfg.namespace_init && !r.cfg.build) remove_directory(r.dir);
  sweep_user(r);
  _exit(0);
}

// Whether a run as a user of its own holds more than it may in the shared
// places and its working directory (a build, in the shared places alone).
bool places_full(const runner_t& r) {
  if (!r.cfg.own_user || !r.cfg.place_bytes) return false;
  const place_t skip = r.cfg.build ? r.dir_place : place_t{};
  const std::vector<std::string> also =
      r.cfg.build ? std::vector<std::string>{} : std::vector<std::string>{r.dir};
  return bytes_of(r.cfg.run_uid, also, skip) > r.cfg.place_bytes;
}

// The time until the run must be looked at again (its deadline, its
// processor time, what it holds in the shared places); 0 or less: stop it.
double time_left(const runner_t& r, run_state_t& s) {
  const double t = now();
  double left = s.start + r.cfg.wall_seconds - t;
  if (s.cpu_start >= 0 && r.cfg.time_seconds > 0) {
    if (t >= s.cpu_check) {
      const double used = cgroup_cpu_seconds(r.cfg.cpu_fd) - s.cpu_start;
      const double cpu_left = r.cfg.time_seconds - used;
      if (cpu_left < 0) s.cpu_out = true;
      s.cpu_check = t + std::max(cpu_left / r.processors, 0.01);
    }
    left = s.cpu_out ? 0 : std::min(left, s.cpu_check - t);
  }
  if (r.cfg.own_user && r.cfg.place_bytes) {
    if (t >= s.place_check) {
      if (places_full(r)) s.run.output_exceeded = true;
      s.place_check = t + place_check_seconds;
    }
    left = std::min(left, s.place_check - t);
  }
  return left;
}

// Takes the report of the first process of the run's namespace: the
// program and all it left have ended, and the program's status is this.
void take_report(run_state_t& s) {
  init_report_t report;
  if (read(s.fds.report, &report, sizeof report) == sizeof report) {
    s.reported = true;
    s.main_end.reaped = true;
    s.main_end.status = report.status;
    s.main_end.usage = report.usage;
  }
  close(s.fds.report);
  s.fds.report = -1;
}

// Reaps the run's first process if it has ended.
void reap_main(const runner_t& r, run_state_t& s) {
  struct signalfd_siginfo info;
  while (read(r.sigchld_fd, &info, sizeof info) > 0) {
  }
  int status;
  struct rusage usage;
  if (wait4(s.pid, &status, WNOHANG | __WALL, &usage) != s.pid) return;
  // The first process of a namespace writes its report before it ends,
  // and its own status (0) is not the program's: the report is in the
  // pipe now, whether or not this poll saw it yet.
  if (s.fds.report >= 0) take_report(s);
  if (s.reported) return;
  s.main_end.reaped = true;
  s.main_end.status = status;
  s.main_end.usage = usage;
}

// Answers a memory request of the run, or closes the watch once the last
// watched process has ended.
void answer_memory(const runner_t& r, run_state_t& s, short events) {
  if (events & POLLIN) {
    uint64_t refused = 0;
    if (memwatch_answer(s.fds.listener, r.cfg.memory_bytes, refused)) {
      s.run.memory_refused = true;
      s.run.refused_bytes = refused;
    }
  } else if (events) {
    close(s.fds.listener);
    s.fds.listener = -1;
  }
}

// Feeds the input and takes the output until the first process ends or a
// limit is reached.
void watch_run(const runner_t& r, const std::string& instance, run_state_t& s) {
  enum slot { judge, child, input, out, err, memory, report, slots };
  s.cpu_check = s.start + r.cfg.time_seconds / r.processors;
  s.place_check = s.start + place_check_seconds;
  while (!s.main_end.reaped && !s.run.output_exceeded) {
    const double left = time_left(r, s);
    if (s.run.output_exceeded) break;
    if (left <= 0) {
      s.run.time_exceeded = true;
      break;
    }
    struct pollfd p[slots] = {};
    p[judge] = {0, POLLIN, 0};
    p[child] = {r.sigchld_fd, POLLIN, 0};
    p[input] = {s.fds.input, POLLOUT, 0};
    p[out] = {s.out.open ? s.out.fd : -1, POLLIN, 0};
    p[err] = {s.err.open ? s.err.fd : -1, POLLIN, 0};
    p[memory] = {s.fds.listener, POLLIN, 0};
    p[report] = {s.fds.report, POLLIN, 0};
    if (poll(p, slots, static_cast<int>(std::ceil(left * 1000))) < 0 && errno != EINTR) break;
    if (p[judge].revents) abandon(r, s.pid);
    if (p[input].revents) give_input(s.fds.input, instance, s.sent);
    answer_memory(r, s, p[memory].revents);
    if (p[out].revents) s.out.open = take_output(r, s, s.out);
    if (p[err].revents && !s.run.output_exceeded) s.err.open = take_output(r, s, s.err);
    if (p[report].revents) take_report(s);
    if (p[child].revents && !s.main_end.reaped) reap_main(r, s);
  }
}

// Ends every process of the run, takes the rest of its output and empties
// every place it could write to.
void end_run(const runner_t& r, run_state_t& s) {
  // Every process of the run is below the runner (its subreaper), or in
  // its namespace: the runner ends its own processes and nobody else's,
  // whatever user numbers other judges of the machine give their runs.
  // Where the first process of the run's namespace reported, nothing of
  // the run is left; that process's own end is reaped when it comes.
  if (!s.reported) end_everything(r.cfg.namespace_init, s.pid, s.main_end);
  while (waitpid(-1, nullptr, WNOHANG | __WALL) > 0) {
  }
  for (int* fd : {&s.fds.input, &s.fds.listener, &s.fds.report})
    if (*fd >= 0) close(*fd);
  // Every writer has ended: what the pipes still hold is the rest of the output.
  for (stream_t* st : {&s.out, &s.err}) {
    fcntl(st->fd, F_SETFL, 0);
    while (st->open && !s.run.output_exceeded) st->open = take_output(r, s, *st);
    close(st->fd);
  }
  // What it left, counted once more before it goes (as it is, whatever
  // the looks while it ran saw).
  if (places_full(r)) s.run.output_exceeded = true;
  if (!r.cfg.build) empty_directory_at(r.dir.c_str());
  for (const auto& place : r.cfg.scratch) empty_directory_at(place.c_str());
  // Inside the sandbox without an IPC namespace per run, its objects go.
  if (r.cfg.namespace_init && !r.cfg.fresh_ipc) remove_ipc_objects();
  sweep_user(r);
}

// How the run ended, from its status and its use of the machine: the
// processor time of its group where it has one, else of its first process
// and the children that one waited for.
void account(const runner_t& r, run_state_t& s) {
  run_t& run = s.run;
  const int st = s.main_end.status;
  if (WIFSIGNALED(st)) run.outcome.signal = WTERMSIG(st);
  if (WIFEXITED(st)) run.outcome.status = WEXITSTATUS(st);
  const struct rusage& u = s.main_end.usage;
  run.cpu_seconds = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                    static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  if (s.cpu_start >= 0)
    run.cpu_seconds = std::max(run.cpu_seconds, cgroup_cpu_seconds(r.cfg.cpu_fd) - s.cpu_start);
  run.wall_seconds = now() - s.start;
  const bool limited = r.cfg.time_seconds > 0;
  s.cpu_out = s.cpu_out || run.outcome.signal == SIGXCPU ||
              (limited && run.cpu_seconds >= r.cfg.time_seconds);
  run.time_exceeded = run.time_exceeded || s.cpu_out;
  run.wall_stopped = run.time_exceeded && !s.cpu_out;
  if (run.outcome.signal == SIGXFSZ) run.output_exceeded = true;
}

// The streams' first bytes, and their wholes where those are longer.
void finish_outcome(const runner_t& r, run_state_t& s) {
  outcome_t& o = s.run.outcome;
  o.out_whole = s.out.digest.value();
  o.err_whole = s.err.digest.value();
  o.cut = o.out_whole.bytes > r.cfg.kept_bytes || o.err_whole.bytes > r.cfg.kept_bytes;
  if (!o.cut) o.out_whole = o.err_whole = stream_digest_t{};
}

run_t run_once(runner_t& r, const std::string& instance) {
  run_state_t s;
  s.start = now();
  s.cpu_start = cgroup_cpu_seconds(r.cfg.cpu_fd);
  s.out.kept = &s.run.outcome.out;
  s.err.kept = &s.run.outcome.err;
  if (!r.cfg.build && !fresh_directory(r.dir, r.cfg.run_uid)) fail("working directory");
  s.pid = start_run(r, s.fds);
  if (s.pid < 0) fail("a run's process");
  s.out.fd = s.fds.out;
  s.err.fd = s.fds.err;
  if (s.fds.start_errno != 0) {
    s.run.started = false;
    s.run.start_errno = s.fds.start_errno;
  }
  s.out.open = s.err.open = s.run.started;
  if (s.run.started) watch_run(r, instance, s);
  end_run(r, s);
  account(r, s);
  finish_outcome(r, s);
  if (!s.run.started) s.run.outcome = outcome_t{};
  return s.run;
}

// In the sandbox's /proc, a process of the runs' user sees those of its
// own user alone: neither the runner nor the sandbox's first process
// shows. Once, before the filter (which refuses every mount); where the
// kernel refuses, /proc shows them as it did (their files are root's).
void hide_others_in_proc() {
  const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | MS_NOEXEC;
  if (mount(nullptr, "/proc", nullptr, flags, "hidepid=invisible") != 0)
    mount(nullptr, "/proc", nullptr, flags, "hidepid=2");
}

// The runner's own setting: its signals, its place as subreaper, its
// working directory, the run's environment and program.
void set_up(runner_t& r) {
  signal(SIGPIPE, SIG_IGN);
  if (!r.cfg.namespace_init) {
    // Out of the terminal's reach: the runner ends when the judge does.
    signal(SIGINT, SIG_IGN);
    signal(SIGQUIT, SIG_IGN);
    setsid();
  }
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  prctl(PR_SET_DUMPABLE, 0);
  if (r.cfg.fresh_pids) {
    hide_others_in_proc();
    // Each run's first process shares the runner's memory, and the kernel
    // keeps one such value for all the processes of one memory: the runner
    // takes the runs' value, once, and every run inherits it. Of the two,
    // the kernel still takes the larger, the program, first.
    first_to_end_without_memory();
  }
  sigset_t chld;
  sigemptyset(&chld);
  sigaddset(&chld, SIGCHLD);
  sigprocmask(SIG_BLOCK, &chld, nullptr);
  r.sigchld_fd = signalfd(-1, &chld, SFD_CLOEXEC | SFD_NONBLOCK);
  cpu_set_t cpus;
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) r.processors = std::max(CPU_COUNT(&cpus), 1);
  for (int fd : r.cfg.group_fds) fcntl(fd, F_SETFD, FD_CLOEXEC);
  if (r.cfg.cpu_fd >= 0) fcntl(r.cfg.cpu_fd, F_SETFD, FD_CLOEXEC);
  if (r.cfg.kept_bytes == 0) r.cfg.kept_bytes = outcome_prefix_bytes;
  r.env = r.cfg.env;
  if (r.cfg.namespace_init || r.cfg.build) {
    r.dir = r.cfg.work_dir;
  } else {
    // A directory of its own below the given one, home and place for
    // temporary files of every run.
    std::string t = r.cfg.work_dir + "/run-XXXXXX";
    if (!mkdtemp(&t[0])) fail("working directory");
    r.dir = t;
  }
  if (!r.cfg.namespace_init) {
    r.env.push_back("HOME=" + r.dir);
    r.env.push_back("TMPDIR=" + r.dir);
  }
  r.dir_place = place_of(r.dir);
  r.program = r.cfg.build ? find_program(r.cfg.program, r.env) : r.cfg.program;
  r.argv = c_strings(r.cfg.argv);
  r.envp = c_strings(r.env);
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
  set_up(r);
  // Once, for the runner and all it starts. Where the kernel has no
  // filters at all (an emulator), --check-sandbox says so.
  const std::vector<sock_filter> filter = syscall_filter_program();
  if (!filter.empty() && !syscall_filter_install(filter) && errno != EINVAL && errno != ENOSYS)
    fail("system-call filter");
  if (!send_message(1, runner_ready)) return 2;
  std::string instance;
  while (recv_message(0, instance)) {
    run_t run = run_once(r, instance);
    if (!send_message(1, pack_run(run))) break;
  }
  if (!r.cfg.namespace_init && !r.cfg.build) remove_directory(r.dir);
  return 0;
}
