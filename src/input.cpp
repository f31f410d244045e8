#include "input.h"

#include <cerrno>
#include <unistd.h>

namespace {

// A static buffer: no allocation at all for reading (a larger one was
// measured to save nothing on large inputs).
constexpr size_t kStdinBuffer = 1 << 16;
unsigned char g_stdin_block[in_buffer_bytes(kStdinBuffer)];

}  // namespace

long read_stdin(void*, unsigned char* buf, size_t cap) {
  for (;;) {
    ssize_t n = read(0, buf, cap);
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) return -1;
  }
}

void unread_stdin(void*, size_t count) {
  if (count > 0) lseek(0, -static_cast<off_t>(count), SEEK_CUR);  // fails harmlessly on a pipe
}

input_t& in_stdin() {
  // Constant-initialised: nothing runs before main.
  static input_t in = {
      read_stdin, unread_stdin, nullptr, g_stdin_block + kInPadFront, kStdinBuffer, 0, 0, false};
  return in;
}

void in_open(input_t& in, read_fn read, void* ctx, unsigned char* block, size_t cap,
             unread_fn unread) {
  memset(block, 0, kInPadFront + 1);
  in.read = read;
  in.unread = unread;
  in.ctx = ctx;
  in.buf = block + kInPadFront;
  in.cap = cap;
  in.pos = in.end = 0;
  in.eof = false;
}

bool in_refill(input_t& in) {
  in.pos = in.end = 0;
  in.buf[0] = 0;
  if (in.eof) return false;
  long n = in.read(in.ctx, in.buf, in.cap);
  if (n <= 0) {
    in.eof = true;
    return false;
  }
  in.end = static_cast<size_t>(n);
  in.buf[in.end] = 0;  // sentinel: stops every scan loop at the end of the data
  return true;
}

void in_give_back(input_t& in) {
  if (in.unread) in.unread(in.ctx, in.end - in.pos);
  in.pos = in.end;
}

// The general case: numbers that run past the end of the buffer, long
// numbers, failures. The buffer always ends with a 0 byte, which is neither
// white space nor a digit, so the scan loops run without bounds checks and
// only look at the buffer's end when they stop there.
bool in_scan_int_slow(input_t& in, int32_t& out) {
  for (;;) {
    while (in_is_space(in.buf[in.pos])) ++in.pos;
    if (in.pos < in.end) break;
    if (!in_refill(in)) return false;
  }
  bool neg = false;
  unsigned char c = in.buf[in.pos];
  if (c == '+' || c == '-') {
    neg = c == '-';
    ++in.pos;
    if (in.pos == in.end && !in_refill(in)) return false;
  }
  if (!in_is_digit(in.buf[in.pos])) return false;

  // Leading zeros add nothing; after them at most 19 digits fit in 64 bits.
  uint64_t v = 0;
  int digits = 0;
  for (;;) {
    const unsigned char* p = in.buf + in.pos;
    if (digits == 0)
      while (*p == '0') ++p;
    while (in_is_digit(*p)) {
      if (digits < 19) v = v * 10 + static_cast<unsigned>(*p - '0');
      digits += digits < 20;
      ++p;
    }
    in.pos = static_cast<size_t>(p - in.buf);
    if (in.pos < in.end || !in_refill(in)) break;
  }
  // More than 19 significant digits, or beyond the signed 64-bit range:
  // the value is clamped there, as the C library's conversion does.
  constexpr uint64_t kMax = 0x7fffffffffffffffull;
  uint64_t mag = digits > 19 ? kMax + 1 : v;
  uint64_t bits;
  if (neg)
    bits = mag > kMax ? kMax + 1 : 0 - mag;
  else
    bits = mag > kMax ? kMax : mag;
  out = static_cast<int32_t>(static_cast<uint32_t>(bits));
  return true;
}
