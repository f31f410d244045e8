// The rules from the processor's and the operating system's answers to the
// features the variants go by, for Linux and macOS on any test machine.
#include <gtest/gtest.h>

#include <string>

#include "cpu_rules.h"

namespace {

constexpr unsigned b(int n) { return 1u << n; }

// CPUID of processors with AVX2 only, with AVX-512 up to VBMI2 and VNNI,
// and with AMX and AVX-VNNI on top.
x86_cpuid_t avx2_cpu() {
  x86_cpuid_t id;
  id.max_leaf = 0x1b;
  id.ecx1 = b(27) | b(12) | b(28);  // OSXSAVE, FMA, AVX
  id.ebx7 = b(3) | b(8) | b(5);     // BMI1, BMI2, AVX2
  return id;
}
x86_cpuid_t avx512_cpu() {
  x86_cpuid_t id = avx2_cpu();
  id.ebx7 |= b(16) | b(30) | b(31) | b(28);  // F, BW, VL, CD
  id.ecx7 = b(1) | b(6) | b(11);             // VBMI, VBMI2, VNNI
  return id;
}
x86_cpuid_t amx_cpu() {
  x86_cpuid_t id = avx512_cpu();
  id.edx7 = b(24) | b(25);  // AMX tiles and 8-bit products
  id.eax7_1 = b(4);         // AVX-VNNI
  return id;
}

constexpr uint64_t kYmm = 0x7, kZmm = 0xe7, kTiles = 0x600e7;

// The features that decide the product kernel, as one word.
std::string summary(const cpu_features_t& f) {
  std::string s;
  auto add = [&](bool on, const char* name) {
    if (on) s += std::string(s.empty() ? "" : " ") + name;
  };
  add(f.bmi, "bmi");
  add(f.avx2, "avx2");
  add(f.avx512, "avx512");
  add(f.avx512_bw, "bw");
  add(f.avx512_bytes, "bytes");
  add(f.avx512_vnni, "vnni");
  add(f.avx_vnni, "avx-vnni");
  add(f.amx, "amx");
  add(f.neon_dot, "neon-dot");
  return s.empty() ? "none" : s;
}

TEST(CpuRules, X86OnLinuxAndMacos) {
  x86_cpuid_t no_osxsave = avx512_cpu();
  no_osxsave.ecx1 &= ~b(27);
  x86_cpuid_t no_leaf7 = avx512_cpu();
  no_leaf7.max_leaf = 6;
  const struct {
    const char* what;
    x86_cpuid_t id;
    x86_os_state_t os;
    const char* expected;
  } cases[] = {
      {"Linux, AVX-512 state enabled", avx512_cpu(), x86_state_from_xcr0(kZmm),
       "bmi avx2 avx512 bw bytes vnni"},
      {"Linux, a kernel that saves no AVX-512 state", avx512_cpu(), x86_state_from_xcr0(kYmm),
       "bmi avx2"},
      {"Linux, AMX tiles enabled", amx_cpu(), x86_state_from_xcr0(kTiles),
       "bmi avx2 avx512 bw bytes vnni avx-vnni amx"},
      {"Linux, AMX processor, tiles not enabled", amx_cpu(), x86_state_from_xcr0(kZmm),
       "bmi avx2 avx512 bw bytes vnni avx-vnni"},
      // macOS: XCR0 shows no ZMM state before the thread's first AVX-512
      // instruction; the sysctl says whether the kernel supports it.
      {"macOS, AVX-512 before first use", avx512_cpu(), x86_state_on_macos(kYmm, 1),
       "bmi avx2 avx512 bw bytes vnni"},
      {"macOS, AVX-512 already in use", avx512_cpu(), x86_state_on_macos(kZmm, 1),
       "bmi avx2 avx512 bw bytes vnni"},
      {"macOS, sysctl says no AVX-512", avx512_cpu(), x86_state_on_macos(kZmm, 0), "bmi avx2"},
      {"macOS, no tiles whatever XCR0 says", amx_cpu(), x86_state_on_macos(kTiles, 1),
       "bmi avx2 avx512 bw bytes vnni avx-vnni"},
      {"macOS, AVX2 processor", avx2_cpu(), x86_state_on_macos(kYmm, 0), "bmi avx2"},
      {"macOS, no AVX state at all", avx512_cpu(), x86_state_on_macos(0x3, 1), "bmi"},
      {"no OSXSAVE", no_osxsave, x86_state_from_xcr0(kZmm), "none"},
      {"no CPUID leaf 7", no_leaf7, x86_state_on_macos(kZmm, 1), "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(summary(x86_features(c.id, c.os)), c.expected) << c.what;
}

TEST(CpuRules, Arm64OnMacos) {
  EXPECT_EQ(summary(arm64_features_on_macos(1)), "neon-dot");
  EXPECT_EQ(summary(arm64_features_on_macos(0)), "none");  // also where the name is unknown
}

}  // namespace
