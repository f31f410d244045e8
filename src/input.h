// Buffered reading of standard input: single characters and decimal integer
// conversions that behave exactly like the C library's "%d" (glibc flavour),
// one at a time or in bulk, and the hand-back of what was read ahead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "always_inline.h"

// Where the bytes come from. The program reads file descriptor 0; tests
// supply their own function to feed a string in chunks of a chosen size.
// Returns the number of bytes stored (0 at the end of input, -1 on error).
using read_fn = long (*)(void* ctx, unsigned char* buf, size_t cap);

// Takes back `count` bytes that were read but not consumed, so that the
// source's next reader gets them (a seekable file moves its offset back).
using unread_fn = void (*)(void* ctx, size_t count);

struct input_t {
  read_fn read = nullptr;
  unread_fn unread = nullptr;  // may be null: nothing to give back to
  void* ctx = nullptr;
  unsigned char* buf = nullptr;  // inside a block of in_buffer_bytes(cap); buf[end] is 0
  size_t cap = 0;
  size_t pos = 0;
  size_t end = 0;
  bool eof = false;  // sticky: once the source ended (or failed), it stays ended
};

// Bytes readable before and after the data in every buffer: the bulk reader
// loads 64-byte windows that start anywhere in the data, and the number
// converter loads the 8 and 16 bytes that end at a number's last digit. The
// byte after the data is always 0, which stops every scan loop.
constexpr size_t kInPadFront = 16;
constexpr size_t kInPadBack = 80;

// The size of the block that a buffer of `cap` bytes needs.
constexpr size_t in_buffer_bytes(size_t cap) { return kInPadFront + cap + kInPadBack; }

// The end-of-input indication returned by in_getc, like the C library's EOF.
constexpr int kInEof = -1;

// The input that the reference solution reads (standard input by default).
input_t& in_stdin();

// Points `in` at a new source, with a caller-provided block of
// in_buffer_bytes(cap) bytes.
void in_open(input_t& in, read_fn read, void* ctx, unsigned char* block, size_t cap,
             unread_fn unread = nullptr);

// Refills the buffer; returns false at the end of input.
bool in_refill(input_t& in);

// Hands the bytes read ahead but not consumed back to the source, so that
// whatever reads it next starts right after the last byte consumed.
void in_give_back(input_t& in);

// The next byte (0..255), or kInEof.
inline int in_getc(input_t& in) {
  if (in.pos == in.end && !in_refill(in)) return kInEof;
  return in.buf[in.pos++];
}

// The white space that "%d" passes over: space, \t, \n, \v, \f and \r.
inline bool in_is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool in_is_digit(unsigned char c) { return static_cast<unsigned char>(c - '0') < 10; }

// Eight bytes as a number whose lowest byte is the first in memory, on
// every byte order.
ALWAYS_INLINE uint64_t in_load8(const unsigned char* p) {
  uint64_t w;
  memcpy(&w, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  w = __builtin_bswap64(w);
#endif
  return w;
}

// The value of eight decimal digit values (0 to 9, one per byte, the most
// significant in the lowest byte; leading ones may be 0). Three
// multiplications each combine neighbouring groups: digits to pairs,
// pairs to fours, fours to eight (the SWAR digit-parsing trick).
ALWAYS_INLINE uint32_t in_eight_digits(uint64_t v) {
  v = v * 10 + (v >> 8);
  v = (((v & 0x000000ff000000ffull) * 0x000f424000000064ull) +
       (((v >> 16) & 0x000000ff000000ffull) * 0x0000271000000001ull)) >>
      32;
  return static_cast<uint32_t>(v);
}

// The value of the len (1 to 8) decimal digits that start the eight bytes w.
inline uint32_t in_digits_value(uint64_t w, int len) {
  return in_eight_digits((w & 0x0f0f0f0f0f0f0f0full) << (64 - 8 * len));  // as if led by zeros
}

// Reads a short number eight bytes at a time: finds how many of the bytes
// at p are digits (the bytes after the first non-digit do not matter) and
// converts 1 to 7 of them. Returns the digit count, 0 when this does not
// apply (no digit, or eight or more).
inline int in_parse_short(const unsigned char* p, uint32_t& value) {
  const uint64_t w = in_load8(p);
  const uint64_t t = w ^ 0x3030303030303030ull;  // digits become 0 to 9
  const uint64_t non_digit = ((t + 0x7676767676767676ull) | t) & 0x8080808080808080ull;
  if (non_digit == 0) return 0;
  const int len = __builtin_ctzll(non_digit) >> 3;
  if (len == 0) return 0;
  value = in_digits_value(w, len);
  return len;
}

// Reads a run of numbers in bulk, as many "%d" conversions in a row would,
// storing at most `room` values; returns how many it stored. It stops
// early wherever the exact rules need a closer look (anything but white
// space, signs and numbers of up to 16 digits; the end of the buffer),
// leaving the rest to in_scan_int, so that it may also store nothing.
size_t in_scan_ints(input_t& in, int32_t* out, size_t room);

// The general case of in_scan_int.
bool in_scan_int_slow(input_t& in, int32_t& out);

// One "%d" conversion: passes over white space of every kind, takes an
// optional sign and decimal digits. On success stores the value (the number
// clamped to the signed 64-bit range, then its low 32 bits) and returns true;
// the character after the digits stays unread. On failure returns false:
// white space and a sign already taken stay consumed, and the character that
// stopped the conversion stays unread.
//
// Inline is the common case: a short number that lies wholly in the buffer,
// the character after it included; the sign is taken without a branch, as
// signs come at random.
inline bool in_scan_int(input_t& in, int32_t& out) {
  const unsigned char* b = in.buf;
  size_t pos = in.pos;
  while (in_is_space(b[pos])) ++pos;
  in.pos = pos;
  const unsigned char c = b[pos];
  const bool neg = c == '-';
  pos += neg | (c == '+');
  uint32_t small;
  const int len = in_parse_short(b + pos, small);
  if (len > 0 && pos + static_cast<size_t>(len) < in.end) {
    in.pos = pos + static_cast<size_t>(len);
    out = static_cast<int32_t>(neg ? 0u - small : small);
    return true;
  }
  return in_scan_int_slow(in, out);
}

// Reads file descriptor 0, retrying interrupted reads; errors count as end.
long read_stdin(void* ctx, unsigned char* buf, size_t cap);

// Moves the file offset of descriptor 0 back (nothing when it cannot seek).
void unread_stdin(void* ctx, size_t count);

// The next character that is neither a space nor a tab (blanks), or kInEof.
inline int in_skip_blanks(input_t& in) {
  int c;
  do c = in_getc(in);
  while (c == ' ' || c == '\t');
  return c;
}

// The next character that is neither a blank nor a newline, or kInEof.
inline int in_skip_blanks_newlines(input_t& in) {
  int c;
  do c = in_getc(in);
  while (c == ' ' || c == '\t' || c == '\n');
  return c;
}
