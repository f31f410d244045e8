// From what the processor and the operating system answer to the features
// the variants go by (cpu.h): pure functions, so that the rules of every
// platform can be tested on any machine. cpu.cpp asks the questions.
#pragma once

#include <cstdint>

#include "cpu.h"

// The CPUID words that the x86-64 features are read from.
struct x86_cpuid_t {
  unsigned max_leaf = 0;  // leaf 0, EAX
  unsigned ecx1 = 0;      // leaf 1
  unsigned ebx7 = 0;      // leaf 7, subleaf 0
  unsigned ecx7 = 0;
  unsigned edx7 = 0;
  unsigned eax7_1 = 0;  // leaf 7, subleaf 1
};

// Which register state the operating system saves for a thread, and so
// lets it use.
struct x86_os_state_t {
  bool ymm = false;    // SSE and AVX
  bool zmm = false;    // AVX-512 opmask and upper ZMM
  bool tiles = false;  // AMX tile configuration and data
};

// Linux: the enabled-state mask XCR0 says it all.
x86_os_state_t x86_state_from_xcr0(uint64_t xcr0);

// macOS turns a thread's AVX-512 state on at its first AVX-512 instruction,
// so XCR0 shows no ZMM state before then; the kernel says whether it
// supports AVX-512 in the sysctl hw.optional.avx512f (`avx512f_sysctl`: its
// value, 0 where the name is unknown). macOS offers no AMX tiles.
x86_os_state_t x86_state_on_macos(uint64_t xcr0, int avx512f_sysctl);

// The features from CPUID and the operating system's state.
cpu_features_t x86_features(const x86_cpuid_t& id, const x86_os_state_t& os);

// arm64 on macOS: the 8-bit dot products from the sysctl
// hw.optional.arm.FEAT_DotProd (`dot_sysctl`: its value, 0 where unknown).
cpu_features_t arm64_features_on_macos(int dot_sysctl);
