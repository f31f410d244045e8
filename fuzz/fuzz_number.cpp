// The number reader against the C library's "%d": the same values, the
// same failures, the same characters left unread, for any bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "input.h"
#include "input_bulk.h"

namespace {

struct source {
  const uint8_t* data;
  size_t size;
  size_t pos;
  size_t piece;
};

long read_piece(void* ctx, unsigned char* buf, size_t cap) {
  auto* s = static_cast<source*>(ctx);
  size_t n = s->size - s->pos;
  if (n > s->piece) n = s->piece;
  if (n > cap) n = cap;
  memcpy(buf, s->data + s->pos, n);
  s->pos += n;
  return static_cast<long>(n);
}

// One pass over the text with one copy of the bulk reader.
void check(const in_bulk_variant_t& bulk_reader, const uint8_t* data, size_t size, size_t piece) {
  std::vector<uint8_t> copy(data, data + size);
  FILE* f = size ? fmemopen(copy.data(), size, "r") : fopen("/dev/null", "r");
  if (!f) return;
  source src{data, size, 0, piece};
  unsigned char buf[in_buffer_bytes(48)];
  input_t in;
  in_open(in, read_piece, &src, buf, 48);
  for (;;) {
    // Bulk reading first, as the definition reader does; each value it
    // stores must be the next "%d" value.
    int32_t bulk[48];
    size_t stored = bulk_reader.scan(in, bulk, 1 + piece % 48);
    for (size_t i = 0; i < stored; ++i) {
      int want = 0;
      if (fscanf(f, "%d", &want) != 1 || want != bulk[i]) abort();
    }
    int want = 0;
    int32_t got = 0;
    bool want_ok = fscanf(f, "%d", &want) == 1;
    bool got_ok = in_scan_int(in, got);
    if (want_ok != got_ok || (want_ok && want != got)) abort();
    if (want_ok) continue;
    int want_next = fgetc(f);
    int got_next = in_getc(in);
    if (want_next != got_next) abort();
    if (want_next == EOF) break;
  }
  fclose(f);
}

}  // namespace

// Every copy of the bulk reader that this processor runs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t piece = 1 + data[0] % 32;
  variant_each_here(in_bulk_variant_list(),
                    [&](const in_bulk_variant_t& bulk) { check(bulk, data + 1, size - 1, piece); });
  return 0;
}
