// How the program picks among the copies of a routine that it carries for
// different processors (its variants): the product kernels, the bulk
// number reader, the bulk number writer and the scanner of runs of names.
// Every family works the same way:
//
//   - each variant is a record of its family's type, which opens with
//     variant_t (its name and whether it runs here), defined in a source
//     file of its own, built with the instruction-set options it needs;
//   - the family has one list, in variant_lists.cpp, fastest first, whose
//     last entry is the plain variant that runs everywhere;
//   - a call goes to the first entry that is meant for this processor's
//     family, that takes the call (for the product: the operands' ranges
//     and the size) and whose variant runs here.
//
// An entry names the processor families it is meant for, so that a choice
// measured on one family need not hold on another: a variant left out for
// one family may stand again further down the list for it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cpu.h"

// What every variant record opens with.
struct variant_t {
  const char* name;
  bool (*runs_here)();  // whether this processor and its operating system let it run
};

// For the plain variants.
bool variant_runs_everywhere();

// A set of processor families, one bit each.
using family_set_t = uint8_t;

constexpr family_set_t family_bit(cpu_family_t f) {
  return static_cast<family_set_t>(1u << static_cast<unsigned>(f));
}
constexpr family_set_t kOnIntel = family_bit(cpu_family_t::intel);
constexpr family_set_t kOnAmd = family_bit(cpu_family_t::amd);
constexpr family_set_t kOnOther = family_bit(cpu_family_t::other);
constexpr family_set_t kOnEveryFamily = kOnIntel | kOnAmd | kOnOther;

template <class V>
struct variant_entry_t {
  const V* variant;
  family_set_t meant_for;
};

// A family's list, fastest first.
template <class V>
struct variant_list_t {
  const variant_entry_t<V>* entries;
  size_t count;
  const variant_entry_t<V>* begin() const { return entries; }
  const variant_entry_t<V>* end() const { return entries + count; }
};

// The variant of the first entry of `list` that is meant for `family`,
// that `takes(variant)` and that runs here, or nullptr. Whether a variant
// runs here is asked last, so that a variant that must ask the operating
// system first (the AMX tiles) is asked only when it would be chosen.
template <class V, class Takes>
const V* variant_pick(variant_list_t<V> list, cpu_family_t family, Takes takes) {
  for (const variant_entry_t<V>& e : list)
    if ((e.meant_for & family_bit(family)) && takes(*e.variant) && e.variant->runs_here())
      return e.variant;
  return nullptr;
}

// The same on this processor, for any call.
template <class V>
const V* variant_pick_here(variant_list_t<V> list) {
  return variant_pick(list, cpu_family(), [](const V&) { return true; });
}

// Calls each(variant) for every variant of `list` that runs here, whatever
// family its entries are meant for, once each and in list order: for the
// tests and measurements, which cover every variant that can run.
template <class V, class Each>
void variant_each_here(variant_list_t<V> list, Each each) {
  for (const variant_entry_t<V>* e = list.begin(); e != list.end(); ++e) {
    bool seen = false;
    for (const variant_entry_t<V>* d = list.begin(); d != e; ++d)
      seen = seen || d->variant == e->variant;
    if (!seen && e->variant->runs_here()) each(*e->variant);
  }
}
