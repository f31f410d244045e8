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

// Writes v in decimal at p (no room check; OUT_NUMBER_ROOM bytes must be
// writable) and returns the end of the number.
char* format_int(char* p, int32_t v);

inline void out_int(output_t& out, int32_t v) {
  out_reserve(out, OUT_NUMBER_ROOM);
  out.len = static_cast<size_t>(format_int(out.buf + out.len, v) - out.buf);
}

// Writes all of data to file descriptor 1, retrying short and interrupted writes.
bool write_stdout(void* ctx, const char* data, size_t len);
