// The bulk number reader: finds where the numbers of a buffer start and end
// 64 bytes at a time with the widest vector instructions the processor has,
// then converts them without a branch per number. Compiled once per
// instruction set; in_scan_ints (input.h) uses the fastest copy.
#pragma once

#include <cstddef>
#include <cstdint>

#include "input.h"

// Which of the 64 bytes at p are digits, white space (as "%d" passes over
// it), signs, and minus signs: bit i of each mask stands for byte i.
struct in_classes_t {
  uint64_t digit, space, sign, minus;
};

// One compiled copy of the bulk reader.
struct in_bulk_variant_t {
  const char* name;
  bool (*runs_here)();
  in_classes_t (*classify)(const unsigned char* p);
  size_t (*scan)(input_t& in, int32_t* out, size_t room);
};

// Every copy built for this processor family, the plain one first and the
// fastest last; not every one need run on this machine (see runs_here).
extern const in_bulk_variant_t* const in_bulk_variants[];
extern const size_t in_bulk_variant_count;

// The copy that in_scan_ints uses here: the last one that runs.
const in_bulk_variant_t& in_bulk_chosen();

extern const in_bulk_variant_t in_bulk_portable;
#if defined(GENREF_X86)
extern const in_bulk_variant_t in_bulk_sse2;
extern const in_bulk_variant_t in_bulk_avx2;
extern const in_bulk_variant_t in_bulk_avx512;
extern const in_bulk_variant_t in_bulk_avx512_vbmi;
#endif
#if defined(__aarch64__) && defined(__ARM_NEON)
extern const in_bulk_variant_t in_bulk_neon;
#endif
