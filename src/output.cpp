/*
 * Collects bytes in a buffer and hands them to a sink callback when room runs out or on a flush. A
 * failed write sets a flag that stays: later flushes drop their bytes without calling the sink,
 * and out_finish reports the loss. An output may move once to a larger allocated buffer, which
 * out_release frees.
 */
#include "output.h"

#include <cerrno>
#include <unistd.h>

#include "memory.h"

namespace {

char g_stdout_buf[kOutStdoutBuffer];

}  // namespace

bool write_stdout(void*, const char* data, size_t len) {
  while (len > 0) {
    ssize_t n = write(1, data, len);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

output_t& out_stdout() {
  // Constant-initialised: nothing runs before main. The larger buffer,
  // once moved to, stays the output's until the process ends.
  static output_t out = {write_stdout, nullptr,         g_stdout_buf, kOutStdoutBuffer, 0,
                         false,        kOutLargeBuffer, false};
  return out;
}

void out_open(output_t& out, write_fn write, void* ctx, char* buf, size_t cap, size_t grow_to) {
  out.write = write;
  out.ctx = ctx;
  out.buf = buf;
  out.cap = cap;
  out.len = 0;
  out.failed = false;
  out.grow_to = grow_to;
  out.grown = false;
}

void out_flush(output_t& out) {
  if (out.len > 0 && !out.failed && !out.write(out.ctx, out.buf, out.len)) out.failed = true;
  // Emptied even after a failure, so that writers still find room and need no error check.
  out.len = 0;
}

void out_make_room(output_t& out, size_t n) {
  if (out.grow_to > out.cap) {
    // Asked once: without the memory, the small buffer serves on.
    char* large = static_cast<char*>(mem_alloc(out.grow_to));
    if (large) {
      memcpy(large, out.buf, out.len);
      out.buf = large;
      out.cap = out.grow_to;
      out.grown = true;
    }
    out.grow_to = 0;
    // A full 64 KiB standard output buffer has 1 MiB free after the move, so nothing is written
    // yet; without the memory, the flush makes the room.
    if (out.cap - out.len >= n) return;
  }
  out_flush(out);
}

bool out_finish(output_t& out) {
  out_flush(out);
  return !out.failed;
}

void out_release(output_t& out) {
  if (out.grown) mem_free(out.buf, out.cap);
  out = output_t{};
}

void out_bytes(output_t& out, const char* data, size_t len) {
  while (len > 0) {
    // Asking for one byte lets data longer than the buffer pass through in pieces.
    if (out.len == out.cap) out_make_room(out, 1);
    size_t n = out.cap - out.len < len ? out.cap - out.len : len;
    memcpy(out.buf + out.len, data, n);
    out.len += n;
    data += n;
    len -= n;
  }
}

namespace {

// "00" to "99": two digits per table lookup halve the divisions.
constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

}  // namespace

char* format_int_plain(char* p, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  if (v < 0) {
    *p++ = '-';
    // Negated as unsigned, since the magnitude of INT32_MIN, 2^31, does not fit int32_t.
    u = 0u - u;
  }
  int digits = 1;
  for (uint32_t rest = u; rest >= 10; rest /= 10) ++digits;
  char* end = p + digits;
  char* q = end;
  // Fills backwards from the counted end: 12345 stores 45, then 23, and leaves 1 for the last
  // branch.
  while (u >= 100) {
    const unsigned pair = (u % 100) * 2;
    u /= 100;
    *--q = kPairs[pair + 1];
    *--q = kPairs[pair];
  }
  if (u >= 10) {
    *--q = kPairs[u * 2 + 1];
    *--q = kPairs[u * 2];
  } else {
    *--q = static_cast<char>('0' + u);
  }
  return end;
}
