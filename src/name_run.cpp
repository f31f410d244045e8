/*
 * Sends each scan through a function pointer that the first call fills from the chosen variant, so
 * later calls skip the choice.
 */
#include "name_run.h"

namespace {
size_t (*g_scan)(const unsigned char*, size_t, uint32_t, uint32_t*, int&) = nullptr;
}  // namespace

const name_run_variant_t& name_run_chosen() { return *variant_pick_here(name_run_variant_list()); }

size_t name_run_scan(const unsigned char* p, size_t pairs, uint32_t names,
                     uint32_t counts[kNameRunLetters], int& op) {
  if (!g_scan) g_scan = name_run_chosen().scan;
  return g_scan(p, pairs, names, counts, op);
}
