// The bulk number writer: formats a run of numbers, each followed by a
// blank, with the widest vector instructions the processor has. Compiled
// once per instruction set, each copy in a source file of its own;
// out_format_ints uses the one chosen by the rule of variant.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "output.h"
#include "variant.h"

// Bytes beyond the numbers written that a bulk write may overwrite.
constexpr size_t kOutBulkSlack = 64;

// The room that n numbers need at most: each number and its blank, `extra`
// bytes more for each (which a caller may add between the runs it
// writes), and the slack.
constexpr size_t out_bulk_room(size_t n, size_t extra = 0) {
  return n * (kOutNumberRoom + 1 + extra) + kOutBulkSlack;
}

// How many numbers `room` bytes hold by the measure of out_bulk_room: the
// largest n with out_bulk_room(n, extra) <= room.
constexpr size_t out_bulk_count(size_t room, size_t extra = 0) {
  return room > kOutBulkSlack ? (room - kOutBulkSlack) / (kOutNumberRoom + 1 + extra) : 0;
}

// Writes v[0..n) in decimal at w, each followed by a blank, and returns the
// end; out_bulk_room(n) bytes must be writable at w.
char* out_format_ints(char* w, const int32_t* v, size_t n);

// One compiled copy of the bulk writer.
struct out_bulk_variant_t : variant_t {
  char* (*format)(char* w, const int32_t* v, size_t n);
};

// Every copy built for this processor architecture, fastest first; the
// plain one closes the list.
variant_list_t<out_bulk_variant_t> out_bulk_variant_list();

// The copy that out_format_ints uses here.
const out_bulk_variant_t& out_bulk_chosen();
