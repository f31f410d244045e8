#include "running/syscall_filter.h"

#include <linux/audit.h>
#include <linux/keyctl.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/personality.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)
#define FILTER_ARCH AUDIT_ARCH_X86_64
#elif defined(__aarch64__)
#define FILTER_ARCH AUDIT_ARCH_AARCH64
#endif

#ifdef FILTER_ARCH

namespace {

// The calls that fail with EPERM whatever their arguments.
const long denied_calls[] = {
    __NR_add_key,
    __NR_request_key,
    __NR_ptrace,
    __NR_process_vm_readv,
    __NR_process_vm_writev,
    __NR_perf_event_open,
    __NR_bpf,
    __NR_userfaultfd,
    __NR_kexec_load,
    __NR_init_module,
    __NR_finit_module,
    __NR_delete_module,
    __NR_mount,
    __NR_umount2,
    __NR_pivot_root,
    __NR_swapon,
    __NR_swapoff,
    __NR_reboot,
    __NR_setns,
    __NR_open_by_handle_at,
    __NR_name_to_handle_at,
    __NR_acct,
    __NR_quotactl,
    __NR_syslog,
    __NR_process_madvise,
    __NR_pidfd_getfd,
#ifdef __NR_kexec_file_load
    __NR_kexec_file_load,
#endif
#ifdef __NR_fsopen
    __NR_fsopen,
    __NR_fsconfig,
    __NR_fsmount,
    __NR_fspick,
    __NR_move_mount,
    __NR_open_tree,
#endif
#ifdef __NR_mount_setattr
    __NR_mount_setattr,
#endif
#ifdef __NR_iopl
    __NR_iopl,
    __NR_ioperm,
#endif
#ifdef __NR_uselib
    __NR_uselib,
#endif
#ifdef __NR_io_uring_setup
    __NR_io_uring_setup,
    __NR_io_uring_enter,
    __NR_io_uring_register,
#endif
};

// The only socket family a run may use (socket and socketpair, first
// argument): the others reach networks, the host of a virtual machine
// (AF_VSOCK) or the kernel's interfaces (AF_NETLINK, AF_ALG, ...).
constexpr uint32_t allowed_family = AF_UNIX;

// Arguments are 64 bits wide but a filter loads 32-bit words, so on a little-endian machine
// argument i has its low half at its own offset: 16 for argument 0.
constexpr uint32_t arg_low(int i) {
  return static_cast<uint32_t>(offsetof(seccomp_data, args) + 8 * i);
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the filter reads the low half");

sock_filter stmt(uint16_t code, uint32_t k) { return BPF_STMT(code, k); }
// jt and jf count the instructions to skip: with 0, 1 a match runs the next one and a mismatch
// passes over it. Adding an instruction to a block means recounting its jumps.
sock_filter jump(uint16_t code, uint32_t k, uint8_t jt, uint8_t jf) {
  return BPF_JUMP(code, k, jt, jf);
}

const uint32_t allow_action = SECCOMP_RET_ALLOW;
const uint32_t eperm_action = SECCOMP_RET_ERRNO | EPERM;

// For each of `calls`: `when_true` where its first argument passes the
// test (`test`, BPF_JEQ or BPF_JSET, against `k`), else `when_false`.
void first_argument_rule(std::vector<sock_filter>& p, std::initializer_list<long> calls,
                         uint16_t test, uint32_t k, uint32_t when_true, uint32_t when_false) {
  for (long nr : calls) {
    p.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(nr), 0, 4));
    p.push_back(stmt(BPF_LD | BPF_W | BPF_ABS, arg_low(0)));
    p.push_back(jump(BPF_JMP | test | BPF_K, k, 0, 1));
    p.push_back(stmt(BPF_RET | BPF_K, when_true));
    p.push_back(stmt(BPF_RET | BPF_K, when_false));
  }
}

// The calls allowed only with some arguments: keyctl, socket and
// socketpair.
void argument_rules(std::vector<sock_filter>& p) {
  auto ret = [&](uint32_t what) { p.push_back(stmt(BPF_RET | BPF_K, what)); };
  // keyctl: only to join a new anonymous session keyring (the runner's
  // call for each run: an empty keyring of the run's own, and nothing
  // else of the key store); the name, the second argument, must be NULL.
  p.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, __NR_keyctl, 0, 9));
  p.push_back(stmt(BPF_LD | BPF_W | BPF_ABS, arg_low(0)));
  p.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, KEYCTL_JOIN_SESSION_KEYRING, 1, 0));
  ret(eperm_action);
  p.push_back(stmt(BPF_LD | BPF_W | BPF_ABS, arg_low(1)));
  p.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 2));
  p.push_back(stmt(BPF_LD | BPF_W | BPF_ABS, arg_low(1) + 4));
  p.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 0));
  ret(eperm_action);
  ret(allow_action);
  // socket and socketpair: AF_UNIX alone.
  first_argument_rule(p, {__NR_socket, __NR_socketpair}, BPF_JEQ, allowed_family, allow_action,
                      eperm_action);
}

}  // namespace

std::vector<sock_filter> syscall_filter_program() {
  std::vector<sock_filter> p;
  auto ret = [&](uint32_t what) { p.push_back(stmt(BPF_RET | BPF_K, what)); };
  auto load_nr = [&] { p.push_back(stmt(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))); };
  // Another architecture's calls have other numbers: they end the process.
  p.push_back(stmt(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
  p.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, FILTER_ARCH, 1, 0));
  ret(SECCOMP_RET_KILL_PROCESS);
  load_nr();
#if defined(__x86_64__)
  // The x32 calls of the same architecture.
  p.push_back(jump(BPF_JMP | BPF_JGE | BPF_K, 0x40000000u, 0, 1));
  ret(SECCOMP_RET_KILL_PROCESS);
#endif
  for (long nr : denied_calls) {
    p.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(nr), 0, 1));
    ret(eperm_action);
  }
  argument_rules(p);
  p.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 0, 1));
  ret(SECCOMP_RET_ERRNO | ENOSYS);
  // clone and unshare: not with a new user namespace (the flags are the
  // first argument of both).
  first_argument_rule(p, {__NR_clone, __NR_unshare}, BPF_JSET, CLONE_NEWUSER, eperm_action,
                      allow_action);
  // personality: asking (0xffffffff) is allowed, turning off address
  // randomisation is not.
  p.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, __NR_personality, 0, 5));
  p.push_back(stmt(BPF_LD | BPF_W | BPF_ABS, arg_low(0)));
  p.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, 0xffffffffu, 2, 0));
  p.push_back(jump(BPF_JMP | BPF_JSET | BPF_K, ADDR_NO_RANDOMIZE, 0, 1));
  ret(eperm_action);
  ret(allow_action);
  ret(allow_action);
  return p;
}

bool syscall_filter_install(const std::vector<sock_filter>& program) {
  if (program.empty()) return false;
  struct sock_fprog prog = {static_cast<unsigned short>(program.size()),
                            const_cast<sock_filter*>(program.data())};
  // Without CAP_SYS_ADMIN the kernel accepts a filter only after this. It cannot be undone, even
  // if the next call fails.
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  return syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, 0, &prog) == 0;
}

#else

std::vector<sock_filter> syscall_filter_program() { return {}; }
bool syscall_filter_install(const std::vector<sock_filter>&) {
  errno = ENOSYS;
  return false;
}

#endif

bool syscall_filter_works() {
  // An installed filter cannot be removed, hence the child.
  const std::vector<sock_filter> program = syscall_filter_program();
  const pid_t pid = fork();
  if (pid == 0)
    _exit(syscall_filter_install(program) && syscall(__NR_keyctl, 0, 0) != 0 && errno == EPERM ? 0
                                                                                               : 1);
  int status = 0;
  while (pid > 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A status of 0 reads as success, so a failed fork is ruled out by pid.
  return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
