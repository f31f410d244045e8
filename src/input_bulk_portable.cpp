// The bulk number reader in plain C++, eight bytes at a time in a 64-bit
// word: the plain variant, built for every target and run everywhere.
#include "input_bulk.h"

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHigh = 0x8080808080808080ull;

// Eight bytes' flags (the high bit of each byte) gathered into 8 bits.
inline uint64_t gather_high_bits(uint64_t m) { return ((m >> 7) * 0x0102040810204080ull) >> 56; }

// High bit of each byte that equals c.
inline uint64_t bytes_equal(uint64_t w, unsigned char c) {
  const uint64_t x = w ^ (kOnes * c);
  return ~(((x & ~kHigh) + ~kHigh) | x) & kHigh;
}

// High bit of each byte in [lo, hi] (both below 128).
inline uint64_t bytes_between(uint64_t w, unsigned char lo, unsigned char hi) {
  const uint64_t low7 = w | kHigh;
  const uint64_t at_least = (low7 - kOnes * lo) & kHigh;
  const uint64_t below = ~(low7 - kOnes * (hi + 1)) & kHigh;
  return at_least & below & ~w;
}

// Eight bytes at a time in a 64-bit word.
in_classes_t classify(const unsigned char* p) {
  in_classes_t c = {0, 0, 0, 0};
  for (int i = 0; i < 8; ++i) {
    const uint64_t w = in_load8(p + 8 * i);
    c.digit |= gather_high_bits(bytes_between(w, '0', '9')) << (8 * i);
    c.space |= gather_high_bits(bytes_equal(w, ' ') | bytes_between(w, '\t', '\r')) << (8 * i);
    const uint64_t minus = bytes_equal(w, '-');
    c.sign |= gather_high_bits(bytes_equal(w, '+') | minus) << (8 * i);
    c.minus |= gather_high_bits(minus) << (8 * i);
  }
  return c;
}

}  // namespace

#include "input_bulk_impl.h"

extern const in_bulk_variant_t in_bulk_portable = {
    {"portable", variant_runs_everywhere}, classify, scan};
