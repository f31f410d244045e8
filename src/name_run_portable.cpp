// The scanner of a run of names in plain C++, a pair at a time: the plain
// variant, built for every target and run everywhere.
#include "name_run.h"

namespace {

size_t scan_pairs(const unsigned char* p, size_t pairs, uint32_t names,
                  uint32_t counts[kNameRunLetters], int& op) {
  size_t i = 0;
  for (; i < pairs; ++i) {
    const unsigned letter = p[2 * i] - unsigned{'A'};
    const unsigned char after = p[2 * i + 1];
    if (letter >= kNameRunLetters || !(names >> letter & 1)) break;
    if (after != '+' && after != '-') break;
    counts[letter] += op == '-' ? ~0u : 1u;
    op = after;
  }
  return i;
}

}  // namespace

extern const name_run_variant_t name_run_portable = {{"portable", variant_runs_everywhere},
                                                     scan_pairs};
