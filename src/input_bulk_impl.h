// The bulk number reader's loop, written once: each variant's source file
// defines `classify` (64 bytes to four masks, as in_classes_t) in its
// anonymous namespace and then includes this, which adds `scan` and its
// parts to that namespace, so that nothing here is shared between the
// differently compiled copies.
//
// In every window of 64 bytes from the read position on, each maximal run
// of digits is one number, negative when a '-' stands right before it, as
// long as nothing but white space and signs stands between the runs and
// every sign is followed by a digit. The window is cut at the first byte
// that breaks this, at the end of the data, and at a run of more than 16
// digits; a run is taken only if the byte after it lies in the data and
// not after the cut, so that the number is known complete. The k-th run
// start and the k-th run end then pair up, and each number is converted
// from the 8 (or 16) bytes that end at its last digit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "input.h"
#include "input_bulk.h"

namespace {

constexpr size_t kWindow = 64;
static_assert(kInPadBack >= kWindow, "a window may start at the last byte of the data");
static_assert(kInPadFront >= 16, "a number is loaded as the 16 bytes that end with it");

// The last l of eight bytes (the highest l in the loaded word).
constexpr uint64_t kKeepLast[9] = {0,
                                   0xff00000000000000ull,
                                   0xffff000000000000ull,
                                   0xffffff0000000000ull,
                                   0xffffffff00000000ull,
                                   0xffffffffff000000ull,
                                   0xffffffffffff0000ull,
                                   0xffffffffffffff00ull,
                                   0xffffffffffffffffull};
constexpr uint64_t kDigitBits = 0x0f0f0f0f0f0f0f0full;

// The value of the 1 to 8 digits that end just before e.
inline uint32_t short_value(const unsigned char* e, size_t len) {
  return in_eight_digits(in_load8(e - 8) & kDigitBits & kKeepLast[len]);
}

// The low 32 bits of the value of the 1 to 16 digits that end just before e.
inline uint32_t long_value(const unsigned char* e, size_t len) {
  const size_t low = len < 8 ? len : 8;
  const uint32_t hi = in_eight_digits(in_load8(e - 16) & kDigitBits & kKeepLast[len - low]);
  return hi * 100000000u + in_eight_digits(in_load8(e - 8) & kDigitBits & kKeepLast[low]);
}

// Negates v when neg is 1, without a branch: (v ^ -1) + 1 = -v.
inline int32_t with_sign(uint32_t v, uint32_t neg) {
  return static_cast<int32_t>((v ^ (0u - neg)) + neg);
}

// Converts the first n numbers of a window, one at a time; returns the end
// of the last. With kLong they may have up to 16 digits, else up to 8.
template <bool kLong>
inline size_t convert_each(const unsigned char* p, uint64_t starts, uint64_t ends, uint64_t minus,
                           size_t n, int32_t* out) {
  size_t e = 0;
  for (size_t i = 0; i < n; ++i) {
    const size_t s = static_cast<size_t>(__builtin_ctzll(starts));
    e = static_cast<size_t>(__builtin_ctzll(ends));
    starts &= starts - 1;
    ends &= ends - 1;
    const uint32_t v = kLong ? long_value(p + e, e - s) : short_value(p + e, e - s);
    out[i] = with_sign(v, static_cast<uint32_t>((minus << 1) >> s) & 1);
  }
  return e;
}

// The window loop; `tiny_numbers`, `short_numbers` and `long_numbers`
// convert the numbers of a window whose runs all have at most 4, at most 8
// and at most 16 digits, as convert_each<false> (the first two) and
// convert_each<true> do.
template <typename TinyNumbers, typename ShortNumbers, typename LongNumbers>
size_t scan_with(input_t& in, int32_t* out, size_t room, TinyNumbers tiny_numbers,
                 ShortNumbers short_numbers, LongNumbers long_numbers) {
  const unsigned char* const buf = in.buf;
  const size_t end = in.end;
  size_t pos = in.pos, count = 0;
  while (count < room && pos < end) {
    const unsigned char* p = buf + pos;
    const in_classes_t c = classify(p);
    const size_t valid = end - pos < kWindow ? end - pos : kWindow;
    const uint64_t data = valid == kWindow ? ~uint64_t{0} : (uint64_t{1} << valid) - 1;
    const uint64_t digit = c.digit & data;
    uint64_t cut_mask =
        ~((digit | c.space | c.sign) & data) | (c.sign & ~(digit >> 1) & (data >> 1));
    uint64_t run = digit & (digit >> 1);  // runs of 2, 4, 5, 8, 9, 16 and 17 digits
    run &= run >> 2;
    const bool has_five = (run & (digit >> 4)) != 0;
    run &= run >> 4;
    const bool has_long = (run & (digit >> 8)) != 0;
    run &= run >> 8;
    cut_mask |= run & (digit >> 16);
    const size_t cut = cut_mask ? static_cast<size_t>(__builtin_ctzll(cut_mask)) : kWindow;
    const size_t last = cut < valid ? cut : valid - 1;  // where a number may end at the latest
    const uint64_t ends = ~digit & (digit << 1) & ((uint64_t{2} << last) - 1);
    const uint64_t starts = digit & ~(digit << 1);
    size_t n = static_cast<size_t>(__builtin_popcountll(ends));
    if (n > room - count) n = room - count;
    if (n == 0) break;
    if (has_long)
      pos += long_numbers(p, starts, ends, c.minus, n, out + count);
    else if (has_five)
      pos += short_numbers(p, starts, ends, c.minus, n, out + count);
    else
      pos += tiny_numbers(p, starts, ends, c.minus, n, out + count);
    count += n;
    if (cut_mask) break;
  }
  in.pos = pos;
  return count;
}

size_t scan(input_t& in, int32_t* out, size_t room) {
  return scan_with(in, out, room, convert_each<false>, convert_each<false>, convert_each<true>);
}

}  // namespace
