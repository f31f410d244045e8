// The scanner of a run of terms that are single names written without
// blanks ("A+B-A+..."), the common long sum: it counts how often each name
// is added and subtracted, so that the sum takes each name's matrix once,
// times its count (wrapping 32-bit arithmetic makes that exact), instead
// of once a term. Compiled once per instruction set, each copy in a source
// file of its own; name_run_scan uses the one chosen by the rule of
// variant.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "variant.h"

// The names a run may hold: bit i for the letter 'A' + i.
constexpr int kNameRunLetters = 26;

// Takes pairs of a name and the operator after it from p, at most `pairs`
// of them (2 * pairs bytes must be readable at p), while the name is a
// letter whose bit is set in `names` and the operator is '+' or '-'. For
// each pair taken, the count of its letter goes up by one when the
// operator before its name is '+' and down by one when it is '-'
// (modulo 2^32); `op` is the operator before the first name and becomes
// the one after the last name taken. Returns the number of pairs taken.
size_t name_run_scan(const unsigned char* p, size_t pairs, uint32_t names,
                     uint32_t counts[kNameRunLetters], int& op);

// One compiled copy of the scanner.
struct name_run_variant_t : variant_t {
  size_t (*scan)(const unsigned char* p, size_t pairs, uint32_t names,
                 uint32_t counts[kNameRunLetters], int& op);
};

// Every copy built for this processor architecture, fastest first; the
// plain one closes the list.
variant_list_t<name_run_variant_t> name_run_variant_list();

// The copy that name_run_scan uses here.
const name_run_variant_t& name_run_chosen();
