// The rate at which one core runs a multiply-add instruction when nothing
// else limits it: independent accumulators (more than the latency times the
// throughput), operands in registers, no loads or stores. Each function
// runs `rounds` rounds and returns the multiply-adds done; call it only on
// a processor with the instruction (and, for tiles, the granted state).
#pragma once

#include <cstdint>

uint64_t peak_vpmulld_zmm(uint64_t rounds);   // vpmulld + vpaddd, 16 lanes
uint64_t peak_vpdpwssd_zmm(uint64_t rounds);  // 16 lanes x 2 pairs
uint64_t peak_vpdpbusd_zmm(uint64_t rounds);  // 16 lanes x 4 bytes
uint64_t peak_vpmulld_ymm(uint64_t rounds);   // vpmulld + vpaddd, 8 lanes
uint64_t peak_vpdpwssd_ymm(uint64_t rounds);  // AVX-VNNI, 8 lanes x 2 pairs
uint64_t peak_vpdpbusd_ymm(uint64_t rounds);  // AVX-VNNI, 8 lanes x 4 bytes
uint64_t peak_tdpbssd(uint64_t rounds);       // 16 x 16 x 64 per tile product
