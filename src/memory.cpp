#include "memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

namespace {

// Just before the data of every block stands a tag that tells how the
// block was obtained. A small block comes from malloc with a 16-byte
// header (the tag). A large one is a mapping of its own: one ordinary page
// that ends with the tag, then the data, which starts on a huge-page
// boundary, so that an array of 2^k elements fills whole huge pages.
struct tag_t {
  size_t bytes;  // small: the size asked for; large: the size of the mapping
  size_t large;  // 1 for a mapped block
};
constexpr size_t kSmallHeader = sizeof(tag_t);
constexpr size_t kLargeHeader = 4096;
constexpr size_t kHugePage = size_t{2} << 20;
// From this size on a huge page costs less than faulting in the small
// pages one by one (measured: a 2 MiB huge page about as much as 25 small
// pages).
constexpr size_t kLargeBlock = size_t{256} << 10;
constexpr size_t kMaxBytes = SIZE_MAX / 2;

size_t round_up(size_t n, size_t to) { return (n + to - 1) / to * to; }

tag_t* tag_of(void* p) { return static_cast<tag_t*>(p) - 1; }

// A mapping of `bytes` (the header page and whole huge pages) whose
// second page starts on a huge-page boundary, or nullptr. The whole
// mapping is advised for huge pages: the kernel uses them only for the
// aligned ranges, and one advice keeps it one region that can be moved.
void* map_aligned(size_t bytes) {
  void* raw = mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                   -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  uintptr_t begin = round_up(start + kLargeHeader, kHugePage) - kLargeHeader;
  if (begin > start) munmap(raw, begin - start);
  uintptr_t end = start + bytes + kHugePage;
  if (end > begin + bytes) munmap(reinterpret_cast<void*>(begin + bytes), end - begin - bytes);
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void*>(begin), bytes, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<void*>(begin);
}

// The mapping a large block of `bytes` needs: the header page and whole
// huge pages.
size_t large_map_bytes(size_t bytes) { return kLargeHeader + round_up(bytes, kHugePage); }

void* tag_large(void* base, size_t map_bytes) {
  void* p = static_cast<char*>(base) + kLargeHeader;
  *tag_of(p) = tag_t{map_bytes, 1};
  return p;
}

void* alloc_large(size_t bytes) {
  const size_t map_bytes = large_map_bytes(bytes);
  void* base = map_aligned(map_bytes);
  return base ? tag_large(base, map_bytes) : nullptr;
}

void* tag_small(void* base, size_t bytes) {
  if (!base) return nullptr;
  void* p = static_cast<char*>(base) + kSmallHeader;
  *tag_of(p) = tag_t{bytes, 0};
  return p;
}

size_t usable(void* p) {
  const tag_t* t = tag_of(p);
  return t->large ? t->bytes - kLargeHeader : t->bytes;
}

}  // namespace

void* mem_alloc(size_t bytes) {
  if (bytes > kMaxBytes) return nullptr;
  if (bytes >= kLargeBlock) return alloc_large(bytes);
  return tag_small(malloc(bytes + kSmallHeader), bytes);
}

void* mem_grow(void* p, size_t bytes) {
  if (!p) return mem_alloc(bytes);
  if (bytes > kMaxBytes) return nullptr;
  tag_t* t = tag_of(p);
  if (!t->large && bytes < kLargeBlock)
    return tag_small(realloc(reinterpret_cast<char*>(p) - kSmallHeader, bytes + kSmallHeader),
                     bytes);
  if (t->large && bytes <= usable(p)) return p;
#if defined(MREMAP_FIXED)
  // A large block moves its pages into a new aligned range instead of
  // copying them.
  if (t->large) {
    size_t old_map = t->bytes;
    const size_t map_bytes = large_map_bytes(bytes);
    if (void* target = map_aligned(map_bytes)) {
      void* moved = mremap(static_cast<char*>(p) - kLargeHeader, old_map, map_bytes,
                           MREMAP_MAYMOVE | MREMAP_FIXED, target);
      if (moved != MAP_FAILED) return tag_large(moved, map_bytes);
      munmap(target, map_bytes);
    }
  }
#endif
  void* q = mem_alloc(bytes);
  if (!q) return nullptr;
  size_t keep = usable(p);
  memcpy(q, p, keep < bytes ? keep : bytes);
  mem_free(p);
  return q;
}

void mem_free(void* p) {
  if (!p) return;
  tag_t* t = tag_of(p);
  if (t->large)
    munmap(static_cast<char*>(p) - kLargeHeader, t->bytes);
  else
    free(static_cast<char*>(p) - kSmallHeader);
}
