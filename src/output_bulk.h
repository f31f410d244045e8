// The bulk number writer: formats a run of numbers, each followed by a
// blank, with the widest vector instructions the processor has. Compiled
// once per instruction set; out_format_ints uses the fastest copy.
#pragma once

#include <cstddef>
#include <cstdint>

#include "output.h"

// Bytes beyond the numbers written that a bulk write may overwrite.
constexpr size_t OUT_BULK_SLACK = 64;

// The room that n numbers need at most: each number and its blank, and the
// slack.
constexpr size_t out_bulk_room(size_t n) { return n * (OUT_NUMBER_ROOM + 1) + OUT_BULK_SLACK; }

// Writes v[0..n) in decimal at w, each followed by a blank, and returns the
// end; out_bulk_room(n) bytes must be writable at w.
char* out_format_ints(char* w, const int32_t* v, size_t n);

// One compiled copy of the bulk writer.
struct out_bulk_variant_t {
  const char* name;
  bool (*runs_here)();
  char* (*format)(char* w, const int32_t* v, size_t n);
};

// Every copy built for this processor family, the plain one first and the
// fastest last; not every one need run on this machine.
extern const out_bulk_variant_t* const out_bulk_variants[];
extern const size_t out_bulk_variant_count;

// The copy that out_format_ints uses here: the last one that runs.
const out_bulk_variant_t& out_bulk_chosen();
