#include "cpu.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#include <sys/syscall.h>
#include <unistd.h>
#elif defined(__aarch64__) && defined(__linux__)
#include <sys/auxv.h>
#endif

namespace {

cpu_features_t g_features;
bool g_known = false;
cpu_family_t g_family = cpu_family_t::other;
bool g_family_known = false;

// The AMX tile state is asked for once, when a variant first could use it.
enum class grant_t : uint8_t { unknown, granted, refused };
bool (*g_request_amx)() = cpu_request_amx;
grant_t g_amx = grant_t::unknown;

#if defined(__x86_64__)
bool bit(unsigned word, int n) { return (word >> n) & 1; }

// The state components that the OS saves and restores (XCR0).
uint64_t enabled_state() {
  uint32_t lo, hi;
  __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return uint64_t{hi} << 32 | lo;
}

cpu_features_t detect() {
  cpu_features_t f;
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !bit(c, 27)) return f;  // no OSXSAVE
  const bool fma = bit(c, 12), avx = bit(c, 28);
  const uint64_t xcr0 = enabled_state();
  const bool ymm = (xcr0 & 0x6) == 0x6;            // SSE and AVX state
  const bool zmm = ymm && (xcr0 & 0xe0) == 0xe0;   // opmask and upper ZMM state
  const bool tiles = (xcr0 & 0x60000) == 0x60000;  // tile configuration and data
  if (__get_cpuid_max(0, nullptr) < 7) return f;
  __cpuid_count(7, 0, a, b, c, d);
  f.bmi = bit(b, 3) && bit(b, 8);
  f.avx2 = ymm && avx && fma && bit(b, 5);
  f.avx512 = f.avx2 && zmm && bit(b, 16);
  f.avx512_bw = f.avx512 && bit(b, 30);
  f.avx512_bytes = f.avx512_bw && f.bmi && bit(b, 31) && bit(b, 28) && bit(c, 1) &&
                   bit(c, 6);  // VL, CD; VBMI, VBMI2
  f.avx512_vnni = f.avx512 && bit(c, 11);
  f.amx = f.avx512 && tiles && bit(d, 24) && bit(d, 25);
  __cpuid_count(7, 1, a, b, c, d);
  f.avx_vnni = f.avx2 && bit(a, 4);
  return f;
}

// The vendor string of CPUID leaf 0 (in EBX, EDX, ECX).
cpu_family_t detect_family() {
  unsigned a, b, c, d;
  if (!__get_cpuid(0, &a, &b, &c, &d)) return cpu_family_t::other;
  char vendor[13] = {};
  memcpy(vendor, &b, 4);
  memcpy(vendor + 4, &d, 4);
  memcpy(vendor + 8, &c, 4);
  if (strcmp(vendor, "GenuineIntel") == 0) return cpu_family_t::intel;
  if (strcmp(vendor, "AuthenticAMD") == 0 || strcmp(vendor, "HygonGenuine") == 0)
    return cpu_family_t::amd;
  return cpu_family_t::other;
}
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
