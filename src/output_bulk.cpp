/*
 * Routes bulk number formatting through a cached function pointer.
 */
#include "output_bulk.h"

namespace {
char* (*g_format)(char*, const int32_t*, size_t) = nullptr;
}  // namespace

const out_bulk_variant_t& out_bulk_chosen() { return *variant_pick_here(out_bulk_variant_list()); }

// The first call looks up the variant; later ones reuse g_format.
char* out_format_ints(char* w, const int32_t* v, size_t n) {
  if (!g_format) g_format = out_bulk_chosen().format;
  return g_format(w, v, n);
}
