// The benchmarks' input source: a string handed to the reader in reads of
// at most the buffer's size.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "input.h"

struct mem_source {
  const std::string* text;
  size_t pos;
};

inline long read_mem(void* ctx, unsigned char* buf, size_t cap) {
  auto* s = static_cast<mem_source*>(ctx);
  const size_t n = std::min(cap, s->text->size() - s->pos);
  memcpy(buf, s->text->data() + s->pos, n);
  s->pos += n;
  return static_cast<long>(n);
}
