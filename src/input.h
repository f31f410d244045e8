// Buffered reading of standard input: single characters and decimal integer
// conversions that behave exactly like the C library's "%d" (glibc flavour).
#pragma once

#include <cstddef>
#include <cstdint>

// Where the bytes come from. The program reads file descriptor 0; tests
// supply their own function to feed a string in chunks of a chosen size.
// Returns the number of bytes stored (0 at the end of input, -1 on error).
using read_fn = long (*)(void* ctx, unsigned char* buf, size_t cap);

struct input_t {
  read_fn read = nullptr;
  void* ctx = nullptr;
  unsigned char* buf = nullptr;  // cap + IN_PAD bytes; buf[end] is always 0
  size_t cap = 0;
  size_t pos = 0;
  size_t end = 0;
  bool eof = false;  // sticky: once the source ended (or failed), it stays ended
};

// Bytes the buffer has beyond its capacity: room for the 0 byte after the
// data and for reading a few bytes past it at once.
constexpr size_t IN_PAD = 16;

// The end-of-input indication returned by in_getc, like the C library's EOF.
constexpr int IN_EOF = -1;

// The input that the reference solution reads (standard input by default).
input_t& in_stdin();

// Points `in` at a new source, with a caller-provided buffer of cap + IN_PAD bytes.
void in_open(input_t& in, read_fn read, void* ctx, unsigned char* buf, size_t cap);

// Refills the buffer; returns false at the end of input.
bool in_refill(input_t& in);

// The next byte (0..255), or IN_EOF.
inline int in_getc(input_t& in) {
  if (in.pos == in.end && !in_refill(in)) return IN_EOF;
  return in.buf[in.pos++];
}

// One "%d" conversion: passes over white space of every kind, takes an
// optional sign and decimal digits. On success stores the value (the number
// clamped to the signed 64-bit range, then its low 32 bits) and returns true;
// the character after the digits stays unread. On failure returns false:
// white space and a sign already taken stay consumed, and the character that
// stopped the conversion stays unread.
bool in_scan_int(input_t& in, int32_t& out);

// Reads file descriptor 0, retrying interrupted reads; errors count as end.
long read_stdin(void* ctx, unsigned char* buf, size_t cap);

// The next character that is neither a space nor a tab (blanks), or IN_EOF.
inline int in_skip_blanks(input_t& in) {
  int c;
  do c = in_getc(in);
  while (c == ' ' || c == '\t');
  return c;
}

// The next character that is neither a blank nor a newline, or IN_EOF.
inline int in_skip_blanks_newlines(input_t& in) {
  int c;
  do c = in_getc(in);
  while (c == ' ' || c == '\t' || c == '\n');
  return c;
}
