// The bulk number reader: finds where the numbers of a buffer start and end
// 64 bytes at a time with the widest vector instructions the processor has,
// then converts them without a branch per number. Compiled once per
// instruction set, each copy in a source file of its own; in_scan_ints
// (input.h) uses the one chosen by the rule of variant.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "input.h"
#include "variant.h"

// Which of the 64 bytes at p are digits, white space (as "%d" passes over
// it), signs, and minus signs: bit i of each mask stands for byte i.
struct in_classes_t {
  uint64_t digit, space, sign, minus;
};

// One compiled copy of the bulk reader.
struct in_bulk_variant_t : variant_t {
  in_classes_t (*classify)(const unsigned char* p);
  size_t (*scan)(input_t& in, int32_t* out, size_t room);
};

// Every copy built for this processor architecture, fastest first; the
// plain one closes the list.
variant_list_t<in_bulk_variant_t> in_bulk_variant_list();

// The copy that in_scan_ints uses here.
const in_bulk_variant_t& in_bulk_chosen();
