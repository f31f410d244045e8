#include "running/memwatch.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#if defined(__x86_64__)
#define MEMWATCH_ARCH AUDIT_ARCH_X86_64
#elif defined(__aarch64__)
#define MEMWATCH_ARCH AUDIT_ARCH_AARCH64
#endif

#if defined(MEMWATCH_ARCH) && defined(SECCOMP_RET_USER_NOTIF) && \
    defined(SECCOMP_USER_NOTIF_FLAG_CONTINUE)

namespace {

constexpr uint32_t arg_low(int i) {
  return static_cast<uint32_t>(offsetof(seccomp_data, args) + 8 * i);
}
constexpr uint32_t arg_high(int i) { return arg_low(i) + 4; }

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the filter reads the low half first");
static_assert(memwatch_threshold < (uint64_t{1} << 32), "the filter compares the low half");

// The current size of a process's address space (VmSize), in bytes.
uint64_t address_space_of(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
  FILE* f = fopen(path, "re");
  if (!f) return 0;
  char line[256];
  unsigned long long kib = 0;
  while (fgets(line, sizeof line, f))
    if (sscanf(line, "VmSize: %llu kB", &kib) == 1) break;
  fclose(f);
  return static_cast<uint64_t>(kib) * 1024;
}

}  // namespace

int memwatch_install() {
  const uint32_t threshold = static_cast<uint32_t>(memwatch_threshold);
  // mmap(addr, len, prot, flags, ...): watched unless MAP_FIXED, which may
  // replace mappings already counted. mremap(old, old_len, new_len, ...).
  // A jump's two numbers are the instructions it skips when the test holds
  // and when it does not; the numbers on the right are the instructions'.
  struct sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),  //  0
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, MEMWATCH_ARCH, 1, 0),          //  1: to 3 or 2
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),                      //  2
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),    //  3
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_mmap, 2, 0),              //  4: to 7 or 5
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_mremap, 8, 0),            //  5: to 14 or 6
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),                      //  6
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, arg_low(3)),                    //  7: mmap's flags
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, MAP_FIXED, 0, 1),             //  8: to 9 or 10
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),                      //  9
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, arg_high(1)),                   // 10: mmap's length
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 6),                      // 11: to 12 or 18
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, arg_low(1)),                    // 12
      BPF_JUMP(BPF_JMP | BPF_JA, 3, 0, 0),                               // 13: to 17
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, arg_high(2)),                   // 14: mremap's new length
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 2),                      // 15: to 16 or 18
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, arg_low(2)),                    // 16
      BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, threshold, 0, 1),              // 17: to 18 or 19
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),                 // 18
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),                      // 19
  };
  struct sock_fprog prog = {static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
  long fd = syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &prog);
  return fd < 0 ? -1 : static_cast<int>(fd);
}

bool memwatch_answer(int listener, uint64_t limit, uint64_t& refused) {
  struct seccomp_notif req;
  memset(&req, 0, sizeof req);
  if (ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &req) != 0) return false;
  uint64_t growth = req.data.nr == __NR_mmap              ? req.data.args[1]
                    : req.data.args[2] > req.data.args[1] ? req.data.args[2] - req.data.args[1]
                                                          : 0;
  uint64_t in_use = address_space_of(static_cast<pid_t>(req.pid));
  struct seccomp_notif_resp resp;
  memset(&resp, 0, sizeof resp);
  resp.id = req.id;
  bool refuse = growth > limit || in_use > limit - growth;
  if (refuse)
    resp.error = -ENOMEM;
  else
    resp.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
  // The request's process may have died meanwhile; then there is no one to answer.
  ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &resp);
  if (refuse) refused = growth;
  return refuse;
}

#else

int memwatch_install() { return -1; }
bool memwatch_answer(int, uint64_t, uint64_t&) { return false; }

#endif
