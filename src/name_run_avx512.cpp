// The scanner of a run of names compiled for AVX-512 with byte instructions
// (this file is built with the matching instruction-set options and only
// called when the CPU has them).
//
// Thirty-two pairs at a time, one 64-byte window: names stand in the even
// bytes, operators in the odd ones. The first odd byte that is not an
// operator ends the window's pairs; then each distinct name, in the order
// of its first appearance, is compared with the whole window at once, and
// the first that may not stand in the run ends them too. A name's count
// changes by its appearances less twice those after a '-', two population
// counts of masks.
#include <immintrin.h>

#include "cpu.h"
#include "name_run.h"

namespace {

constexpr uint64_t kOdd = 0xaaaaaaaaaaaaaaaaull;  // the operators' bytes
constexpr size_t kWindowPairs = 32;

// The pairs of one window, at most kWindowPairs (and at most `pairs`).
size_t scan_window(const unsigned char* p, size_t pairs, uint32_t names,
                   uint32_t counts[kNameRunLetters], bool& minus_before) {
  const uint64_t inside = pairs >= kWindowPairs ? ~0ull : (uint64_t{1} << (2 * pairs)) - 1;
  const __m512i v = _mm512_maskz_loadu_epi8(inside, p);
  const uint64_t plus = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('+'));
  const uint64_t minus = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('-'));
  // The first odd byte outside or not an operator: the pairs before it.
  const uint64_t not_operator = (~(plus | minus) | ~inside) & kOdd;
  size_t taken =
      not_operator ? static_cast<size_t>(__builtin_ctzll(not_operator)) / 2 : kWindowPairs;
  // Distinct names, by their first appearance among the pairs taken.
  struct seen_t {
    unsigned letter;
    uint64_t at;
  } seen[kNameRunLetters];
  size_t distinct = 0;
  uint64_t todo = taken == kWindowPairs ? ~kOdd : ((uint64_t{1} << (2 * taken)) - 1) & ~kOdd;
  while (todo) {
    const size_t lane = static_cast<size_t>(__builtin_ctzll(todo));
    const unsigned char c = p[lane];
    const unsigned letter = c - unsigned{'A'};
    if (letter >= kNameRunLetters || !(names >> letter & 1)) {
      taken = lane / 2;
      break;
    }
    const uint64_t at = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(c))) & ~kOdd;
    seen[distinct++] = {letter, at};
    todo &= ~at;
  }
  // A name's sign is the operator before it.
  const uint64_t valid = taken == kWindowPairs ? ~0ull : (uint64_t{1} << (2 * taken)) - 1;
  const uint64_t negative = (((minus & kOdd) << 1) | uint64_t{minus_before}) & valid;
  for (size_t i = 0; i < distinct; ++i) {
    const uint64_t at = seen[i].at & valid;
    counts[seen[i].letter] += static_cast<uint32_t>(__builtin_popcountll(at)) -
                              2 * static_cast<uint32_t>(__builtin_popcountll(at & negative));
  }
  if (taken > 0) minus_before = p[2 * taken - 1] == '-';
  return taken;
}

size_t scan_windows(const unsigned char* p, size_t pairs, uint32_t names,
                    uint32_t counts[kNameRunLetters], int& op) {
  bool minus_before = op == '-';
  size_t done = 0;
  for (;;) {
    const size_t taken = scan_window(p + 2 * done, pairs - done, names, counts, minus_before);
    done += taken;
    if (taken < kWindowPairs || done == pairs) break;
  }
  if (done > 0) op = p[2 * done - 1];
  return done;
}

bool runs_avx512() { return cpu_features().avx512_bw && cpu_features().bmi; }

}  // namespace

extern const name_run_variant_t name_run_avx512 = {{"avx512", runs_avx512}, scan_windows};
