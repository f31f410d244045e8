#include "cpu.h"

#include <cstdint>
#include <cstring>

#include "cpu_rules.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif
#if defined(__x86_64__) && defined(__linux__)
#include <sys/syscall.h>
#include <unistd.h>
#elif defined(__aarch64__) && defined(__linux__)
#include <sys/auxv.h>
#endif
#if defined(__APPLE__)
#include <sys/sysctl.h>
#include <sys/types.h>
#endif

namespace {

cpu_features_t g_features;
bool g_known = false;
cpu_family_t g_family = cpu_family_t::other;
bool g_family_known = false;

// The AMX tile state is asked for once, when a variant first could use it.
enum class grant_t : uint8_t { unknown, granted, refused };
// A pointer, so that a test can replace the system call and see both answers.
bool (*g_request_amx)() = cpu_request_amx;
grant_t g_amx = grant_t::unknown;

#if defined(__APPLE__)
// A sysctl's integer value, 0 where this system does not know the name.
int sysctl_value(const char* name) {
  int value = 0;
  size_t size = sizeof value;
  return sysctlbyname(name, &value, &size, nullptr, 0) == 0 ? value : 0;
}
#endif

#if defined(__x86_64__)
// The state components that the OS saves and restores (XCR0).
uint64_t enabled_state() {
  uint32_t lo, hi;
  // XGETBV takes the register number in ECX, 0 for XCR0, and returns the halves in EDX and EAX.
  __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return uint64_t{hi} << 32 | lo;
}

// CPUID leaf 0: the highest leaf and the vendor string (in EBX, EDX,
// ECX), read once for both the features and the family. Every CPUID is
// a trap to the hypervisor on a virtual machine (3 us here), so each
// leaf is asked once.
struct leaf0_t {
  unsigned max_leaf;
  char vendor[13];
};

const leaf0_t& leaf0() {
  static leaf0_t l;
  static bool known = false;
  if (!known) {
    unsigned b = 0, c = 0, d = 0;
    __cpuid(0, l.max_leaf, b, c, d);
    memcpy(l.vendor, &b, 4);
    memcpy(l.vendor + 4, &d, 4);
    memcpy(l.vendor + 8, &c, 4);
    l.vendor[12] = 0;
    known = true;
  }
  return l;
}

cpu_features_t detect() {
  x86_cpuid_t id;
  unsigned a, b, c, d;
  if (leaf0().max_leaf < 1) return cpu_features_t{};
  __cpuid(1, a, b, c, d);
  id.ecx1 = c;
  if (!(c >> 27 & 1)) return cpu_features_t{};  // no OSXSAVE: no XGETBV either
  const uint64_t xcr0 = enabled_state();
#if defined(__APPLE__)
  const x86_os_state_t os = x86_state_on_macos(xcr0, sysctl_value("hw.optional.avx512f"));
#else
  const x86_os_state_t os = x86_state_from_xcr0(xcr0);
#endif
  id.max_leaf = leaf0().max_leaf;
  if (id.max_leaf >= 7) {
    __cpuid_count(7, 0, a, id.ebx7, id.ecx7, id.edx7);
    __cpuid_count(7, 1, id.eax7_1, b, c, d);
  }
  return x86_features(id, os);
}

cpu_family_t detect_family() {
  const char* vendor = leaf0().vendor;
  if (strcmp(vendor, "GenuineIntel") == 0) return cpu_family_t::intel;
  if (strcmp(vendor, "AuthenticAMD") == 0 || strcmp(vendor, "HygonGenuine") == 0)
    return cpu_family_t::amd;
  return cpu_family_t::other;
}
#elif defined(__aarch64__) && defined(__APPLE__)
cpu_features_t detect() {
  return arm64_features_on_macos(sysctl_value("hw.optional.arm.FEAT_DotProd"));
}

cpu_family_t detect_family() { return cpu_family_t::other; }
#elif defined(__aarch64__) && defined(__linux__)
cpu_features_t detect() {
  cpu_features_t f;
  constexpr unsigned long kHwcapAsimdDp = 1ul << 20;  // HWCAP_ASIMDDP
  f.neon_dot = (getauxval(AT_HWCAP) & kHwcapAsimdDp) != 0;
  return f;
}

cpu_family_t detect_family() { return cpu_family_t::other; }
#else
cpu_features_t detect() { return cpu_features_t{}; }
cpu_family_t detect_family() { return cpu_family_t::other; }
#endif

}  // namespace

const cpu_features_t& cpu_features() {
  if (!g_known) {
    g_features = detect();
    g_known = true;
  }
  return g_features;
}

bool cpu_request_amx() {
#if defined(__x86_64__) && defined(__linux__)
  constexpr long kArchReqXcompPerm = 0x1023;  // ARCH_REQ_XCOMP_PERM
  constexpr long kXfeatureXtiledata = 18;     // XFEATURE_XTILEDATA
  // Linux wants this permission before the first use of tile data; without it, tile instructions
  // end in a signal.
  return syscall(SYS_arch_prctl, kArchReqXcompPerm, kXfeatureXtiledata) == 0;
#else
  return false;
#endif
}

bool cpu_amx_granted() {
  if (!cpu_features().amx) return false;
  if (g_amx == grant_t::unknown) g_amx = g_request_amx() ? grant_t::granted : grant_t::refused;
  return g_amx == grant_t::granted;
}

// Null brings back the real request. The remembered grant is dropped, so the next cpu_amx_granted
// asks again, but the detected features stay cached.
void cpu_set_amx_request_for_test(bool (*request)()) {
  g_request_amx = request ? request : cpu_request_amx;
  g_amx = grant_t::unknown;
}

cpu_family_t cpu_family() {
  if (!g_family_known) {
    g_family = detect_family();
    g_family_known = true;
  }
  return g_family;
}
