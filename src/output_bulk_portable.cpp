// The bulk number writer in plain C++, one number at a time with the
// branch-free formatter: the plain variant, built for every target and run
// everywhere.
#include "output_bulk.h"

namespace {

char* format_each(char* w, const int32_t* v, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    w = format_int(w, v[i]);
    *w++ = ' ';
  }
  return w;
}

}  // namespace

extern const out_bulk_variant_t out_bulk_portable = {{"portable", variant_runs_everywhere},
                                                     format_each};
