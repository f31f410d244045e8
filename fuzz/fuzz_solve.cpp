// The whole solution mode on arbitrary input: it must end with a result
// line (status 0) or with nothing written (status 100), never crash, and
// release everything once the table is released.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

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
  unsigned char inbuf[64 + IN_PAD];
  input_t in;
  in_open(in, read_piece, &src, inbuf, 64);
  std::string text;
  char outbuf[64];
  output_t out;
  out_open(out, write_string, &text, outbuf, sizeof outbuf);
  int status = solve(in, out);
  out_finish(out);
  if (status == 100 && !text.empty()) abort();
  if (status == 0 && (text.size() < 3 || text.front() != '[' || text.compare(text.size() - 2, 2, "]\n")))
    abort();
  if (status != 0 && status != 100) abort();
  matFreeAll();
  return 0;
}
