// The whole solution mode on arbitrary input: it must never crash, must
// release everything once the table is released, and must give the same
// status and result line as a plain reading of the same rules (the C
// library's fgetc and "%d", recursive evaluation).
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "literal_solution.h"
#include "matrix.h"
#include "solve.h"

namespace {

struct source {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

// Hands out the input in pieces of varying size, so that refills fall
// everywhere.
long read_piece(void* ctx, unsigned char* buf, size_t cap) {
  auto* s = static_cast<source*>(ctx);
  size_t n = s->size - s->pos;
  size_t piece = 1 + (s->pos * 7 + 3) % 61;
  if (n > piece) n = piece;
  if (n > cap) n = cap;
  memcpy(buf, s->data + s->pos, n);
  s->pos += n;
  return static_cast<long>(n);
}

bool write_string(void* ctx, const char* data, size_t len) {
  static_cast<std::string*>(ctx)->append(data, len);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  source src{data, size, 0};
  unsigned char inbuf[in_buffer_bytes(64)];
  input_t in;
  in_open(in, read_piece, &src, inbuf, 64);
  std::string text;
  char outbuf[64];
  output_t out;
  out_open(out, write_string, &text, outbuf, sizeof outbuf);
  // The error message would flood the fuzzer's output.
  static const int null_fd = open("/dev/null", O_WRONLY);
  const int saved = dup(2);
  dup2(null_fd, 2);
  int status = solve(in, out);
  dup2(saved, 2);
  close(saved);
  out_finish(out);
  matFreeAll();
  std::string want;
  const int want_status =
      literal_solve_text(std::string(reinterpret_cast<const char*>(data), size), want);
  if (status != want_status || text != want) abort();
  return 0;
}
