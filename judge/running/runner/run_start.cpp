#include "run_start.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/keyctl.h>
#include <sched.h>
#include <signal.h>
#include <sys/msg.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "running/cgroup.h"
#include "running/channel.h"
#include "running/memwatch.h"
#include "running/syscall_filter.h"

namespace {

// Where the kernel has no close_range: the descriptors below this number
// are marked close-on-exec one by one.
constexpr int descriptors_marked = 65536;

// The stacks of a run's processes while they run runner code: the
// program's while it shares its parent's memory (until its exec), the
// namespace's first process's in its own copy of the runner's memory.
constexpr size_t stack_bytes = 64 << 10;
alignas(16) char program_stack[stack_bytes];
alignas(16) char init_stack[stack_bytes];

// The ends of a run's pipes that its processes keep.
struct child_fds_t {
  int input, out, err, status, sock, report;
};

// What a run's processes start from (read by them only until the
// program's exec).
struct start_t {
  const runner_t* r;
  pid_t runner;
  child_fds_t fds;
  bool check_parent;  // its parent is the runner, as getppid shows it
};

void set_limit(int resource, rlim_t soft, rlim_t hard) {
  struct rlimit r = {soft, hard};
  setrlimit(resource, &r);
}

// What the runner changed of the signals goes back to the defaults;
// nothing blocked.
void default_signals() {
  for (int s : {SIGPIPE, SIGINT, SIGQUIT}) signal(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The run's place, which all its processes share: its session (outside a
// namespace of the runner's: inside, the runner's session has no terminal,
// and the namespace ends them all), the kernel's choice when memory runs
// out, keyring and working directory. 0 or the errno of what failed.
int enter_run(const start_t& s) {
  if (!s.r->cfg.namespace_init) setsid();
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (s.check_parent && getppid() != s.runner) _exit(127);  // the runner ended before
  // The run goes before the runner when memory runs out (where the run's
  // first process shares the runner's memory, the runner took the value
  // for both: set_up).
  if (!s.r->cfg.fresh_pids) first_to_end_without_memory();
  // A key store of its own: nothing the runner's session holds.
  syscall(SYS_keyctl, KEYCTL_JOIN_SESSION_KEYRING, nullptr);
  return chdir(s.r->dir.c_str()) != 0 ? errno : 0;
}

// The program's own: its control group (the run's processes alone, not
// a namespace's first process), descriptors, limits, user and memory
// watch; then the program, or its errno on the status pipe.
[[noreturn]] void become_program(const start_t& s, int e) {
  const runner_t& r = *s.r;
  const runner_config_t& c = r.cfg;
  if (e == 0 && !cgroup_join(c.group_fds)) e = errno;
  dup2(s.fds.input, 0);
  dup2(s.fds.out, 1);
  dup2(c.build ? s.fds.out : s.fds.err, 2);
  if (c.memory_bytes) set_limit(RLIMIT_AS, c.memory_bytes, c.memory_bytes);
  if (c.time_seconds > 0) {
    const rlim_t cpu = std::max<rlim_t>(static_cast<rlim_t>(std::ceil(c.time_seconds)), 1);
    set_limit(RLIMIT_CPU, cpu, cpu + 1);
  }
  if (c.file_bytes) set_limit(RLIMIT_FSIZE, c.file_bytes, c.file_bytes);
  set_limit(RLIMIT_CORE, 0, 0);
  if (c.process_limit) set_limit(RLIMIT_NPROC, c.process_limit, c.process_limit);
  if (e == 0 && c.run_uid != 0) {
    const gid_t id = c.run_uid;
    // Leaving root drops every capability.
    if (setgroups(0, nullptr) != 0 || setresgid(id, id, id) != 0 || setresuid(id, id, id) != 0)
      e = errno;
  }
  const int listener = c.watch_memory ? memwatch_install() : -1;
  send_fd(s.fds.sock, listener);
  if (listener >= 0) close(listener);
  // No descriptor but the three standard ones reaches the program.
  if (syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */) != 0) {
    for (int fd = 3; fd < descriptors_marked; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  if (e == 0) {
    execve(r.program.c_str(), r.argv.data(), r.envp.data());
    e = errno;
  }
  write_all(s.fds.status, &e, sizeof e);
  _exit(127);
}

// The program as the run's first process.
int program_main(void* arg) {
  const start_t& s = *static_cast<const start_t*>(arg);
  default_signals();
  become_program(s, enter_run(s));
}

// The program below the namespace's first process, in its place already.
int program_in_place(void* arg) { become_program(*static_cast<const start_t*>(arg), 0); }

// A system call that leaves errno alone (where the first process of a
// run's namespace shares the runner's memory, errno is the runner's too).
long quiet_syscall(long n, long a = 0, long b = 0, long c = 0, long d = 0) {
#if defined(__x86_64__)
  long ret;
  register long r10 asm("r10") = d;
  asm volatile("syscall"
               : "=a"(ret)
               : "a"(n), "D"(a), "S"(b), "d"(c), "r"(r10)
               : "rcx", "r11", "memory");
  return ret;
#elif defined(__aarch64__)
  register long x8 asm("x8") = n;
  register long x0 asm("x0") = a;
  register long x1 asm("x1") = b;
  register long x2 asm("x2") = c;
  register long x3 asm("x3") = d;
  asm volatile("svc 0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2), "r"(x3) : "memory");
  return x0;
#else
  const int saved = errno;  // no such processor here has the filter: see clone_run
  const long ret = syscall(n, a, b, c, d);
  errno = saved;
  return ret;
#endif
}

// Whether the first process of a run's namespace may share the runner's
// memory: where quiet_syscall needs no errno.
#if defined(__x86_64__) || defined(__aarch64__)
constexpr int init_shares_memory = CLONE_VM;
#else
constexpr int init_shares_memory = 0;
#endif

// The System V objects of the run's IPC namespace removed, by index as
// the kernel lists them (no file to read): the namespace itself goes only
// with this process, which the runner does not wait for, and what its
// objects hold counts against the next run's memory until then.
void remove_ipc_quietly() {
  struct shm_info shm;
  for (long i = 0, last = quiet_syscall(SYS_shmctl, 0, SHM_INFO, reinterpret_cast<long>(&shm));
       i <= last; ++i) {
    struct shmid_ds d;
    const long id = quiet_syscall(SYS_shmctl, i, SHM_STAT, reinterpret_cast<long>(&d));
    if (id >= 0) quiet_syscall(SYS_shmctl, id, IPC_RMID, 0);
  }
  struct msginfo msg;
  for (long i = 0, last = quiet_syscall(SYS_msgctl, 0, MSG_INFO, reinterpret_cast<long>(&msg));
       i <= last; ++i) {
    struct msqid_ds d;
    const long id = quiet_syscall(SYS_msgctl, i, MSG_STAT, reinterpret_cast<long>(&d));
    if (id >= 0) quiet_syscall(SYS_msgctl, id, IPC_RMID, 0);
  }
  struct seminfo sem;
  for (long i = 0, last = quiet_syscall(SYS_semctl, 0, 0, SEM_INFO, reinterpret_cast<long>(&sem));
       i <= last; ++i) {
    struct semid_ds d;
    const long id = quiet_syscall(SYS_semctl, i, 0, SEM_STAT, reinterpret_cast<long>(&d));
    if (id >= 0) quiet_syscall(SYS_semctl, id, 0, IPC_RMID, 0);
  }
}

// The first process of the run's PID namespace: takes the run's place,
// starts the program and waits for it, then ends and reaps everything
// else of the namespace and reports the program's wait status and use.
// The runner goes on from the report, while this process's own end (and
// the namespace's) follows at its pace.
//
// It shares the runner's memory (no copy of its pages to make and undo):
// until the program's exec the runner waits on the status pipe, and after
// it this process makes only calls that leave errno (the runner's too)
// alone, from copies on its own stack of what it needs.
int init_main(void* arg) {
  const start_t& s = *static_cast<const start_t*>(arg);
  const long report = s.fds.report;
  default_signals();
  int e = enter_run(s);
  const long program = e == 0 ? clone(program_in_place, program_stack + stack_bytes,
                                      CLONE_VM | CLONE_VFORK | SIGCHLD, arg)
                              : -1;
  if (e == 0 && program < 0) e = errno;
  if (e != 0) {
    write_all(s.fds.status, &e, sizeof e);
    _exit(127);
  }
  // Nothing of the runner's or the run's pipes but the report; the
  // status pipe's end closes last, and the runner goes on.
  if (report > 0) quiet_syscall(SYS_close_range, 0, report - 1, 0);
  quiet_syscall(SYS_close_range, report + 1, ~0u, 0);
  init_report_t r = {};
  while (quiet_syscall(SYS_wait4, -1, reinterpret_cast<long>(&r.status), __WALL,
                       reinterpret_cast<long>(&r.usage)) != program) {
  }
  // One signal to every other process of the namespace, as often as
  // needed until none is left to reap.
  do quiet_syscall(SYS_kill, -1, SIGKILL);
  while (quiet_syscall(SYS_wait4, -1, 0, __WALL, 0) > 0);
  remove_ipc_quietly();
  quiet_syscall(SYS_write, report, reinterpret_cast<long>(&r), sizeof r);
  quiet_syscall(SYS_exit, 0);
  return 0;
}

// The run's first process, in an IPC namespace of its own where asked (a
// user of its own may go without: its objects are removed after it).
pid_t clone_run(runner_t& r, start_t& s) {
  int ipc = r.cfg.fresh_ipc && !r.ipc_refused ? CLONE_NEWIPC : 0;
  for (;;) {
    const pid_t pid = r.cfg.fresh_pids
                          ? clone(init_main, init_stack + stack_bytes,
                                  init_shares_memory | CLONE_NEWPID | ipc | SIGCHLD, &s)
                          : clone(program_main, program_stack + stack_bytes,
                                  CLONE_VM | CLONE_VFORK | ipc | SIGCHLD, &s);
    if (pid >= 0 || ipc == 0 || !r.cfg.own_user) return pid;
    r.ipc_refused = true;
    ipc = 0;
  }
}

void close_all(std::initializer_list<int> fds) {
  for (int fd : fds)
    if (fd >= 0) close(fd);
}

}  // namespace

pid_t start_run(runner_t& r, run_fds_t& fds) {
  int in_p[2], out_p[2], err_p[2], status_p[2], sock[2], report_p[2] = {-1, -1};
  if (pipe2(in_p, O_CLOEXEC) != 0 || pipe2(out_p, O_CLOEXEC) != 0 || pipe2(err_p, O_CLOEXEC) != 0 ||
      pipe2(status_p, O_CLOEXEC) != 0 ||
      socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sock) != 0 ||
      (r.cfg.fresh_pids && pipe2(report_p, O_CLOEXEC) != 0))
    return -1;
  fcntl(in_p[1], F_SETPIPE_SZ, 1 << 20);  // most instances in one write
  start_t s{&r,
            getpid(),
            {in_p[0], out_p[1], err_p[1], status_p[1], sock[1], report_p[1]},
            !r.cfg.fresh_pids};
  const pid_t pid = clone_run(r, s);
  const int e = errno;
  close_all({in_p[0], out_p[1], err_p[1], status_p[1], sock[1], report_p[1]});
  if (pid < 0) {
    close_all({in_p[1], out_p[0], err_p[0], status_p[0], sock[0], report_p[0]});
    errno = e;
    return -1;
  }
  // The status first: until the program's exec (or failure) its processes
  // may share the runner's memory, and the runner waits.
  int start_errno = 0;
  fds.start_errno = read_all(status_p[0], &start_errno, sizeof start_errno) ? start_errno : 0;
  close(status_p[0]);
  fds.listener = recv_fd(sock[0]);
  close(sock[0]);
  fds.input = in_p[1];
  fds.out = out_p[0];
  fds.err = err_p[0];
  fds.report = report_p[0];
  for (int fd : {fds.input, fds.out, fds.err, fds.report})
    if (fd >= 0) fcntl(fd, F_SETFL, O_NONBLOCK);
  return pid;
}

void first_to_end_without_memory() {
  const int adj = open("/proc/self/oom_score_adj", O_WRONLY | O_CLOEXEC);
  if (adj >= 0) {
    write_all(adj, "1000", 4);
    close(adj);
  }
}

bool fresh_directory(const std::string& dir, uid_t owner) {
  struct stat st;
  if (lstat(dir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) unlink(dir.c_str());
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  empty_directory_at(dir.c_str());
  chmod(dir.c_str(), 0700);
  return owner == 0 || chown(dir.c_str(), owner, owner) == 0;
}

std::string find_program(const std::string& name, const std::vector<std::string>& env) {
  if (name.find('/') != std::string::npos) return name;
  std::string path = "/usr/bin:/bin";
  for (const auto& e : env)
    if (e.compare(0, 5, "PATH=") == 0) path = e.substr(5);
  for (size_t at = 0; at <= path.size();) {
    size_t end = path.find(':', at);
    if (end == std::string::npos) end = path.size();
    const std::string dir = end > at ? path.substr(at, end - at) : ".";
    const std::string candidate = dir + "/" + name;
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0)
      return candidate;
    at = end + 1;
  }
  return name;
}

std::vector<char*> c_strings(std::vector<std::string>& words) {
  std::vector<char*> v;
  for (auto& w : words) v.push_back(&w[0]);
  v.push_back(nullptr);
  return v;
}
