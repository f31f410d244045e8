// Buffered writing of standard output with a hand-written decimal formatter;
// write failures are remembered so that the caller can report a lost result.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "always_inline.h"

// Where the bytes go. Returns false when they could not all be written.
using write_fn = bool (*)(void* ctx, const char* data, size_t len);

struct output_t {
  write_fn write = nullptr;
  void* ctx = nullptr;
  char* buf = nullptr;
  size_t cap = 0;
  size_t len = 0;
  bool failed = false;  // a write failed; later output is dropped
  size_t grow_to = 0;   // the size of the buffer to move to once the output outgrows this one
  bool grown = false;   // buf is that larger buffer, the output's own
};

// Room that one formatted number needs: "-2147483648" is 11 bytes, and the
// fast formatter writes scratch bytes up to 12 bytes from where it starts.
constexpr size_t kOutNumberRoom = 12;

// Standard output's buffers: a small static one, so that a short result
// costs no allocation and one write; a result that outgrows it moves, with
// the bytes buffered so far, to a larger one that holds a whole piece and
// the largest room asked for beyond it (kOutStdoutBuffer), so that every
// write but the last hands at least kOutWritePiece bytes to the file
// (measured on ext4: 5.3 GB/s in 1 MiB pieces, 2.2 GB/s in 28 KB ones).
constexpr size_t kOutStdoutBuffer = size_t{1} << 16;
constexpr size_t kOutWritePiece = size_t{1} << 20;
constexpr size_t kOutLargeBuffer = kOutWritePiece + kOutStdoutBuffer;

// The output that the program writes (standard output by default).
output_t& out_stdout();

// Writes through `buf` of `cap` bytes; with grow_to above cap, the output
// moves to a buffer of grow_to bytes once it outgrows buf (out_release
// gives that one back).
void out_open(output_t& out, write_fn write, void* ctx, char* buf, size_t cap, size_t grow_to = 0);

// Hands the buffered bytes to the sink.
void out_flush(output_t& out);

// Flushes and tells whether everything written so far reached the sink.
bool out_finish(output_t& out);

// Releases the larger buffer that the output moved to, if it did; the
// output is closed after.
void out_release(output_t& out);

// Makes room for n more bytes when fewer are free: moves to the larger
// buffer the first time, else flushes.
void out_make_room(output_t& out, size_t n);

// Makes room for n more bytes (n at most the buffer size, and at most
// kOutStdoutBuffer for a growing output to write in whole pieces).
inline void out_reserve(output_t& out, size_t n) {
  if (out.cap - out.len < n) out_make_room(out, n);
}

inline void out_char(output_t& out, char c) {
  out_reserve(out, 1);
  out.buf[out.len++] = c;
}

void out_bytes(output_t& out, const char* data, size_t len);

inline void out_str(output_t& out, const char* s) { out_bytes(out, s, strlen(s)); }

// The eight decimal digits of v (below 10^8) as bytes 0 to 9, the most
// significant first in memory order. Each step splits every group of a
// 64-bit word in two at once: 4+4 digits, then 2+2 in each half, then 1+1;
// a division by 100 or 10 is a multiplication and a shift that is exact in
// the range each group can hold.
ALWAYS_INLINE uint64_t out_eight_digits(uint32_t v) {
  uint64_t x = (v / 10000) | (static_cast<uint64_t>(v % 10000) << 32);
  uint64_t hi = ((x * 10486) >> 20) & 0x0000007f0000007full;
  x = hi | ((x - hi * 100) << 16);
  hi = ((x * 103) >> 10) & 0x000f000f000f000full;
  return hi | ((x - hi * 10) << 8);
}

// Stores eight bytes, the lowest first in memory, on every byte order.
ALWAYS_INLINE void out_store8(char* p, uint64_t w) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  w = __builtin_bswap64(w);
#endif
  memcpy(p, &w, 8);
}

// Writes v in decimal at p and returns the end of the number. The sign
// byte is always written and kept only for a negative value, so that the
// sign costs no branch; below 10^8 the eight digits with their leading
// zeros are shifted so that the first significant one comes first. Writes
// up to kOutNumberRoom bytes from p.
ALWAYS_INLINE char* format_int(char* p, int32_t v) {
  static_assert(kOutNumberRoom >= 1 + 2 + 8, "a sign, two top digits, eight stored at once");
  const uint32_t neg = static_cast<uint32_t>(v) >> 31;
  const uint32_t u = (static_cast<uint32_t>(v) ^ (0u - neg)) + neg;  // the magnitude
  *p = '-';
  p += neg;
  constexpr uint64_t kAsciiZeros = 0x3030303030303030ull;
  if (u < 100000000) {
    const uint64_t d = out_eight_digits(u);
    const int zeros = __builtin_ctzll(d | (uint64_t{1} << 56)) >> 3;  // the last digit stays
    out_store8(p, (d >> (8 * zeros)) + kAsciiZeros);
    return p + 8 - zeros;
  }
  const uint32_t top = u / 100000000;  // 1 to 42
  *p = static_cast<char>('0' + top / 10);
  p += top >= 10;
  *p++ = static_cast<char>('0' + top % 10);
  out_store8(p, out_eight_digits(u - top * 100000000) + kAsciiZeros);
  return p + 8;
}

// The plain way to the same text, digit pairs from a table: the reference
// that the fast formatter is tested against.
char* format_int_plain(char* p, int32_t v);

inline void out_int(output_t& out, int32_t v) {
  out_reserve(out, kOutNumberRoom);
  out.len = static_cast<size_t>(format_int(out.buf + out.len, v) - out.buf);
}

// Room to write into the buffer directly, for a run of formatted writes:
// out_span hands out the free room, flushing first when less than `min`
// bytes are free (so the room is smaller than min only when the whole
// buffer is), and out_span_end keeps what was written up to `end`.
struct out_span_t {
  char* begin;
  char* limit;
};

inline out_span_t out_span(output_t& out, size_t min) {
  out_reserve(out, min < out.cap ? min : out.cap);
  return {out.buf + out.len, out.buf + out.cap};
}

inline void out_span_end(output_t& out, const char* end) {
  assert(end >= out.buf + out.len && end <= out.buf + out.cap);
  out.len = static_cast<size_t>(end - out.buf);
}

// Writes all of data to file descriptor 1, retrying short and interrupted writes.
bool write_stdout(void* ctx, const char* data, size_t len);
