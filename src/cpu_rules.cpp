/*
 * Turns CPUID words and operating-system state into feature flags. The vector flags build on one
 * another: without YMM state, every AVX, AVX-512 and AMX flag stays false.
 */
#include "cpu_rules.h"

namespace {

bool bit(unsigned word, int n) { return (word >> n) & 1; }

}  // namespace

x86_os_state_t x86_state_from_xcr0(uint64_t xcr0) {
  x86_os_state_t s;
  // Each mask is compared whole, since one missing bit means incomplete state: 0xe7 gives ymm and
  // zmm but no tiles.
  s.ymm = (xcr0 & 0x6) == 0x6;
  s.zmm = s.ymm && (xcr0 & 0xe0) == 0xe0;
  s.tiles = (xcr0 & 0x60000) == 0x60000;
  return s;
}

x86_os_state_t x86_state_on_macos(uint64_t xcr0, int avx512f_sysctl) {
  x86_os_state_t s;
  s.ymm = (xcr0 & 0x6) == 0x6;
  s.zmm = s.ymm && avx512f_sysctl > 0;
  return s;
}

cpu_features_t x86_features(const x86_cpuid_t& id, const x86_os_state_t& os) {
  cpu_features_t f;
  // Returning here leaves even bmi false, though its own test below asks for no operating-system
  // state.
  if (!bit(id.ecx1, 27) || id.max_leaf < 7) return f;  // no OSXSAVE, or no leaf 7
  const bool fma = bit(id.ecx1, 12), avx = bit(id.ecx1, 28);
  const unsigned b = id.ebx7, c = id.ecx7, d = id.edx7;
  f.bmi = bit(b, 3) && bit(b, 8);
  f.avx2 = os.ymm && avx && fma && bit(b, 5);
  f.avx512 = f.avx2 && os.zmm && bit(b, 16);
  f.avx512_bw = f.avx512 && bit(b, 30);
  f.avx512_bytes = f.avx512_bw && f.bmi && bit(b, 31) && bit(b, 28) && bit(c, 1) &&
                   bit(c, 6);  // VL, CD; VBMI, VBMI2
  f.avx512_vnni = f.avx512 && bit(c, 11);
  f.amx = f.avx512 && os.tiles && bit(d, 24) && bit(d, 25);
  f.avx_vnni = f.avx2 && bit(id.eax7_1, 4);
  return f;
}

cpu_features_t arm64_features_on_macos(int dot_sysctl) {
  cpu_features_t f;
  f.neon_dot = dot_sysctl > 0;
  return f;
}
