#include "output_bulk.h"

namespace {

bool always() { return true; }

// One number at a time with the branch-free formatter.
char* format_each(char* w, const int32_t* v, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    w = format_int(w, v[i]);
    *w++ = ' ';
  }
  return w;
}

const out_bulk_variant_t out_bulk_portable = {"portable", always, format_each};

}  // namespace

#if defined(GENREF_X86)
extern const out_bulk_variant_t out_bulk_avx512_vbmi;
#endif

const out_bulk_variant_t* const out_bulk_variants[] = {
    &out_bulk_portable,
#if defined(GENREF_X86)
    &out_bulk_avx512_vbmi,
#endif
};
const size_t out_bulk_variant_count = sizeof out_bulk_variants / sizeof *out_bulk_variants;

namespace {
const out_bulk_variant_t* g_chosen = nullptr;
}  // namespace

const out_bulk_variant_t& out_bulk_chosen() {
  if (!g_chosen)
    for (const out_bulk_variant_t* v : out_bulk_variants)
      if (v->runs_here()) g_chosen = v;
  return *g_chosen;
}

char* out_format_ints(char* w, const int32_t* v, size_t n) {
  return out_bulk_chosen().format(w, v, n);
}
