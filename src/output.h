// Buffered writing of standard output with a hand-written decimal formatter;
// write failures are remembered so that the caller can report a lost result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Where the bytes go. Returns false when they could not all be written.
using write_fn = bool (*)(void* ctx, const char* data, size_t len);

struct output_t {
  write_fn write = nullptr;
  void* ctx = nullptr;
  char* buf = nullptr;
  size_t cap = 0;
  size_t len = 0;
  bool failed = false;  // a write failed; later output is dropped
  size_t grow_to = 0;    // a larger buffer to move to once the output proves large
};

// Room that one formatted number needs ("-2147483648" is 11 bytes; the
// formatter may write scratch bytes up to 12 bytes from where it starts).
constexpr size_t OUT_NUMBER_ROOM = 12;

// The output that the program writes (standard output by default).
output_t& out_stdout();

void out_open(output_t& out, write_fn write, void* ctx, char* buf, size_t cap);

// Hands the buffered bytes to the sink.
void out_flush(output_t& out);

// Flushes and tells whether everything written so far reached the sink.
bool out_finish(output_t& out);

// Makes room for n more bytes (n at most the buffer size).
inline void out_reserve(output_t& out, size_t n) {
  if (out.cap - out.len < n) out_flush(out);
}

inline void out_char(output_t& out, char c) {
  out_reserve(out, 1);
  out.buf[out.len++] = c;
}

void out_bytes(output_t& out, const char* data, size_t len);

inline void out_str(output_t& out, const char* s) { out_bytes(out, s, strlen(s)); }

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// The eight decimal digits of v (below 10^8) as bytes 0 to 9, the most
// significant first in memory. Each step splits every group of a 64-bit
// word in two at once: 4+4 digits, then 2+2 in each half, then 1+1; a
// division by 100 or 10 is a multiplication and a shift that is exact in
// the range each group can hold.
inline uint64_t out_eight_digits(uint32_t v) {
  uint64_t x = (v / 10000) | (static_cast<uint64_t>(v % 10000) << 32);
  uint64_t hi = ((x * 10486) >> 20) & 0x0000007f0000007full;
  x = hi | ((x - hi * 100) << 16);
  hi = ((x * 103) >> 10) & 0x000f000f000f000full;
  return hi | ((x - hi * 10) << 8);
}

// Writes v in decimal at p (no room check; OUT_NUMBER_ROOM bytes must be
// writable, as up to 8 bytes past the number's end may be) and returns the
// end of the number.
inline char* format_int(char* p, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  if (v < 0) {
    *p++ = '-';
    u = 0u - u;  // the magnitude, also for the most negative value
  }
  if (u < 100000000) {
    uint64_t d = out_eight_digits(u);
    int skip = d ? __builtin_ctzll(d) >> 3 : 7;  // leading zero digits
    d = (d >> (8 * skip)) + 0x3030303030303030ull;
    memcpy(p, &d, 8);
    return p + 8 - skip;
  }
  uint32_t top = u / 100000000;  // 1 to 42
  if (top >= 10) *p++ = static_cast<char>('0' + top / 10);
  *p++ = static_cast<char>('0' + top % 10);
  uint64_t d = out_eight_digits(u % 100000000) + 0x3030303030303030ull;
  memcpy(p, &d, 8);
  return p + 8;
}
#else
// Writes v in decimal at p (no room check) and returns the end.
char* format_int(char* p, int32_t v);
#endif

inline void out_int(output_t& out, int32_t v) {
  out_reserve(out, OUT_NUMBER_ROOM);
  out.len = static_cast<size_t>(format_int(out.buf + out.len, v) - out.buf);
}

// Writes all of data to file descriptor 1, retrying short and interrupted writes.
bool write_stdout(void* ctx, const char* data, size_t len);
