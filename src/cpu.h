// The processor features that the product kernels and the bulk number
// reader and writer depend on: read once from CPUID and the operating
// system's enabled-state mask (x86-64; on macOS, whose threads get the
// AVX-512 state on first use, its sysctl answers instead of the mask), or
// from the auxiliary vector (arm64 Linux) or sysctl (arm64 macOS); the
// rules are in cpu_rules.h. The AMX tile state takes one more step on Linux: a process gets
// it only after asking the kernel (cpu_amx_granted). Also the processor's
// family, on which the choice among those variants may depend (variant.h).
#pragma once

#include <cstdint>

struct cpu_features_t {
  bool bmi = false;           // BMI1 and BMI2 (tzcnt, blsr, pext, pdep)
  bool avx2 = false;          // AVX2 and FMA, with the OS saving YMM state
  bool avx512 = false;        // AVX-512 F, with the OS saving ZMM state
  bool avx512_bw = false;     // AVX-512 byte and word instructions
  bool avx512_bytes = false;  // with VL, CD, VBMI, VBMI2 and BMI: byte permutes and compresses
  bool avx512_vnni = false;   // AVX-512 8- and 16-bit dot products
  bool avx_vnni = false;      // the same dot products on 256-bit vectors (VEX)
  bool amx = false;           // AMX tiles with 8-bit dot products, tile state enabled
  bool neon_dot = false;      // arm64 8-bit dot products (sdot)
};

// The features of this processor (found on the first call).
const cpu_features_t& cpu_features();

// Asks the kernel for permission to use the AMX tile data; true when
// granted. Call only when cpu_features().amx.
bool cpu_request_amx();

// Whether the kernel has granted this process the AMX tile state: asked
// once, on the first call where cpu_features().amx, and remembered.
bool cpu_amx_granted();

// Test seam: replaces the request behind cpu_amx_granted (nullptr: back to
// cpu_request_amx) and forgets the answer, so that tests can take the path
// where the request is refused.
void cpu_set_amx_request_for_test(bool (*request)());

// The processor families whose choices of variant may differ.
enum class cpu_family_t : uint8_t { intel, amd, other };

// This processor's family (found on the first call).
cpu_family_t cpu_family();
