// Peak-rate loops for the x86-64 multiply-add instructions (this file is
// built with every instruction set it names; each function runs only where
// the processor has its instruction).
#include <immintrin.h>

#include <cstring>

#include "peak.h"

namespace {

constexpr int kChains = 12;

// Hides a register's value from the optimiser, so that nothing is folded
// or hoisted out of the loop; emits no instruction.
template <class V>
inline void opaque(V& v) {
  __asm__ volatile("" : "+v"(v));
}

template <class V, class Step>
uint64_t run_chains(uint64_t rounds, V x, V y, Step step) {
  V acc[kChains];
  for (int i = 0; i < kChains; ++i) acc[i] = x;
  for (uint64_t r = 0; r < rounds; ++r) {
    opaque(y);
    for (int i = 0; i < kChains; ++i) acc[i] = step(acc[i], x, y);
  }
  for (int i = 0; i < kChains; ++i) opaque(acc[i]);
  return rounds * kChains;
}

}  // namespace

uint64_t peak_vpmulld_zmm(uint64_t rounds) {
  const __m512i x = _mm512_set1_epi32(3), y = _mm512_set1_epi32(5);
  return 16 * run_chains(rounds, x, y, [](__m512i acc, __m512i a, __m512i b) {
           opaque(a);
           return _mm512_add_epi32(acc, _mm512_mullo_epi32(a, b));
         });
}

uint64_t peak_vpdpwssd_zmm(uint64_t rounds) {
  const __m512i x = _mm512_set1_epi32(3), y = _mm512_set1_epi32(5);
  return 32 * run_chains(rounds, x, y, [](__m512i acc, __m512i a, __m512i b) {
           return _mm512_dpwssd_epi32(acc, a, b);
         });
}

uint64_t peak_vpdpbusd_zmm(uint64_t rounds) {
  const __m512i x = _mm512_set1_epi32(3), y = _mm512_set1_epi32(5);
  return 64 * run_chains(rounds, x, y, [](__m512i acc, __m512i a, __m512i b) {
           return _mm512_dpbusd_epi32(acc, a, b);
         });
}

uint64_t peak_vpmulld_ymm(uint64_t rounds) {
  const __m256i x = _mm256_set1_epi32(3), y = _mm256_set1_epi32(5);
  return 8 * run_chains(rounds, x, y, [](__m256i acc, __m256i a, __m256i b) {
           opaque(a);
           return _mm256_add_epi32(acc, _mm256_mullo_epi32(a, b));
         });
}

uint64_t peak_vpdpwssd_ymm(uint64_t rounds) {
  const __m256i x = _mm256_set1_epi32(3), y = _mm256_set1_epi32(5);
  return 16 * run_chains(rounds, x, y, [](__m256i acc, __m256i a, __m256i b) {
           return _mm256_dpwssd_avx_epi32(acc, a, b);
         });
}

uint64_t peak_vpdpbusd_ymm(uint64_t rounds) {
  const __m256i x = _mm256_set1_epi32(3), y = _mm256_set1_epi32(5);
  return 32 * run_chains(rounds, x, y, [](__m256i acc, __m256i a, __m256i b) {
           return _mm256_dpbusd_avx_epi32(acc, a, b);
         });
}

// Four accumulator tiles, each product independent of the others, so that
// the tile unit never waits for a result.
uint64_t peak_tdpbssd(uint64_t rounds) {
  struct {
    uint8_t palette, start_row, reserved[14];
    uint16_t colsb[16];
    uint8_t rows[16];
  } config;
  memset(&config, 0, sizeof config);
  config.palette = 1;
  for (int t = 0; t < 8; ++t) {
    config.colsb[t] = 64;
    config.rows[t] = 16;
  }
  __asm__ volatile("" ::: "memory");
  _tile_loadconfig(&config);
  _tile_zero(0);
  _tile_zero(1);
  _tile_zero(2);
  _tile_zero(3);
  _tile_zero(4);
  _tile_zero(5);
  _tile_zero(6);
  _tile_zero(7);
  for (uint64_t r = 0; r < rounds; ++r) {
    _tile_dpbssd(0, 4, 6);
    _tile_dpbssd(1, 4, 7);
    _tile_dpbssd(2, 5, 6);
    _tile_dpbssd(3, 5, 7);
  }
  _tile_release();
  return rounds * 4 * 16 * 16 * 64;
}
