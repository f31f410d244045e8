/*
 * Picks the scan variant on the first in_scan_ints call and keeps its pointer for later ones.
 */
#include "input_bulk.h"

namespace {
size_t (*g_scan)(input_t&, int32_t*, size_t) = nullptr;
}  // namespace

const in_bulk_variant_t& in_bulk_chosen() { return *variant_pick_here(in_bulk_variant_list()); }

size_t in_scan_ints(input_t& in, int32_t* out, size_t room) {
  if (!g_scan) g_scan = in_bulk_chosen().scan;
  return g_scan(in, out, room);
}
