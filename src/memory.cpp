#include "memory.h"

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include "leak_checked.h"
#include "pages.h"

namespace {

// From this size on a block is a mapping of its own (measured: a 2 MiB
// huge page costs about as much as 25 small pages to fault in).
constexpr size_t kLargeBlock = size_t{256} << 10;
constexpr size_t kHugePage = kPagesHuge;
constexpr size_t kMaxBytes = SIZE_MAX / 4;

// A large block is a mapping that opens with one header page, which ends
// with this tag, followed by the data (page-aligned; on a huge-page
// boundary where the address space allowed it).
struct tag_t {
  void* base;        // start of the mapping
  size_t map_bytes;  // its length
};

size_t g_page = 0;
int g_limited = -1;  // whether an address-space limit is set; -1: not asked yet

// The last large block released, kept mapped (its pages already faulted
// in and zeroed once) for the next large block that fits: the product's
// packing room, say, becomes the output buffer. Dropped before any other
// mapping is made, so that memory in use never exceeds what it would be
// without it; none is kept under an address-space limit.
tag_t g_spare = {nullptr, 0};

size_t page_size() {
  if (g_page == 0) g_page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return g_page;
}

// Without an address-space limit a large block is rounded up to whole
// huge pages and placed on a huge-page boundary, which needs a reservation
// of 2 MiB more for a moment. Under a limit it takes only the pages its
// bytes need, so that it never needs more than a plain malloc would.
bool address_space_limited() {
  if (g_limited < 0) {
    struct rlimit r;
    g_limited = getrlimit(RLIMIT_AS, &r) == 0 && r.rlim_cur != RLIM_INFINITY;
  }
  return g_limited != 0;
}

// The leak checker scans the heap, the stacks and the program's data, but
// no mapping of the program's own; yet a large block may hold the only
// pointers to small ones (the table of definitions grows into one). Under
// the checker every large block is therefore a root region while it
// lives: added when its mapping is entered, removed before it is unmapped
// or moved.
void leak_roots_add(void* base, size_t map_bytes) {
#if defined(GENREF_LEAK_CHECKED)
  __lsan_register_root_region(base, map_bytes);
#else
  (void)base;
  (void)map_bytes;
#endif
}

void leak_roots_remove(void* base, size_t map_bytes) {
#if defined(GENREF_LEAK_CHECKED)
  __lsan_unregister_root_region(base, map_bytes);
#else
  (void)base;
  (void)map_bytes;
#endif
}

size_t round_up(size_t n, size_t to) { return (n + to - 1) / to * to; }

tag_t* tag_of(void* p) { return static_cast<tag_t*>(p) - 1; }

void drop_spare() {
  if (g_spare.base) munmap(g_spare.base, g_spare.map_bytes);
  g_spare = {nullptr, 0};
}

// The mapping length for a large block of `bytes`.
size_t map_bytes_for(size_t bytes) {
  const size_t rounding = address_space_limited() ? page_size() : kHugePage;
  return page_size() + round_up(bytes, rounding);
}

// A mapping of `map_bytes` whose second page starts on a huge-page
// boundary, or nullptr: reserves 2 MiB more and gives back both ends.
void* map_aligned(size_t map_bytes) {
  const size_t header = page_size();
  void* raw = mmap(nullptr, map_bytes + kHugePage, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t begin = round_up(start + header, kHugePage) - header;
  if (begin > start) munmap(raw, begin - start);
  const uintptr_t end = start + map_bytes + kHugePage;
  if (end > begin + map_bytes)
    munmap(reinterpret_cast<void*>(begin + map_bytes), end - begin - map_bytes);
  return reinterpret_cast<void*>(begin);
}

// Any mapping of `map_bytes`, or nullptr.
void* map_plain(size_t map_bytes) {
  void* base = mmap(nullptr, map_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return base == MAP_FAILED ? nullptr : base;
}

// The block inside a mapping, its tag written.
void* enter_mapping(void* base, size_t map_bytes) {
  pages_advise(base, map_bytes);
  leak_roots_add(base, map_bytes);
  void* p = static_cast<char*>(base) + page_size();
  *tag_of(p) = tag_t{base, map_bytes};
  return p;
}

// Faults in the bytes [from, to) of a block on a huge-page boundary ahead
// of use (pages.h), where its mapping was rounded to huge pages.
void fault_in(void* p, size_t from, size_t to) {
  if (address_space_limited()) return;
  const tag_t& t = *tag_of(p);
  pages_fault_in(static_cast<char*>(p), from, to, static_cast<char*>(t.base) + t.map_bytes);
}

void* alloc_large(size_t bytes) {
  const size_t map_bytes = map_bytes_for(bytes);
  if (g_spare.base && g_spare.map_bytes >= map_bytes) {
    const tag_t spare = g_spare;
    g_spare = {nullptr, 0};
    return enter_mapping(spare.base, spare.map_bytes);
  }
  drop_spare();
  if (void* base = map_aligned(map_bytes)) {
    pages_advise(base, map_bytes);
    pages_touch_small(base);  // the header: the huge page around it is not all mapped
    void* p = enter_mapping(base, map_bytes);
    fault_in(p, 0, bytes);
    return p;
  }
  void* base = map_plain(map_bytes);
  return base ? enter_mapping(base, map_bytes) : nullptr;
}

const tag_t& checked_tag(void* p) {
  const tag_t* t = tag_of(p);
  assert(static_cast<char*>(t->base) + page_size() == p);
  return *t;
}

// Grows a large block in place or moves its pages (no copy). Preferably
// to a new huge-page boundary; the plain move needs no address space
// beyond the growth itself.
void* grow_large(void* p, size_t bytes) {
  const tag_t t = checked_tag(p);
  if (bytes <= t.map_bytes - page_size()) return p;
  drop_spare();
  leak_roots_remove(t.base, t.map_bytes);
#if defined(MREMAP_MAYMOVE) && defined(MREMAP_FIXED)
  const size_t map_bytes = map_bytes_for(bytes);
  if (!address_space_limited()) {
    if (void* target = map_aligned(map_bytes)) {
      void* moved = mremap(t.base, t.map_bytes, map_bytes, MREMAP_MAYMOVE | MREMAP_FIXED, target);
      if (moved != MAP_FAILED) {
        void* q = enter_mapping(moved, map_bytes);
        fault_in(q, t.map_bytes - page_size(), bytes);
        return q;
      }
      munmap(target, map_bytes);
    }
  }
  void* moved = mremap(t.base, t.map_bytes, map_bytes, MREMAP_MAYMOVE);
  if (moved != MAP_FAILED) return enter_mapping(moved, map_bytes);
#endif
  void* q = alloc_large(bytes);
  if (!q) {
    leak_roots_add(t.base, t.map_bytes);  // the block stays as it was
    return nullptr;
  }
  memcpy(q, p, t.map_bytes - page_size());
  munmap(t.base, t.map_bytes);
  return q;
}

// Whether a block of `bytes` is a mapping of its own.
bool mem_is_large(size_t bytes) { return bytes >= kLargeBlock; }

}  // namespace

void* mem_alloc(size_t bytes) {
  if (bytes > kMaxBytes) return nullptr;
  if (mem_is_large(bytes)) return alloc_large(bytes);
  return malloc(bytes ? bytes : 1);
}

void* mem_grow(void* p, size_t old_bytes, size_t bytes) {
  if (!p) return mem_alloc(bytes);
  if (bytes > kMaxBytes) return nullptr;
  const bool was_large = mem_is_large(old_bytes), large = mem_is_large(bytes);
  if (!was_large && !large) return realloc(p, bytes ? bytes : 1);
  if (was_large && large) return grow_large(p, bytes);
  // Between the kinds: a new block and a copy.
  void* q = mem_alloc(bytes);
  if (!q) return nullptr;
  memcpy(q, p, old_bytes < bytes ? old_bytes : bytes);
  mem_free(p, old_bytes);
  return q;
}

void mem_free(void* p, size_t bytes) {
  if (!p) return;
  if (mem_is_large(bytes)) {
    const tag_t t = checked_tag(p);
    leak_roots_remove(t.base, t.map_bytes);
    drop_spare();
    if (address_space_limited())
      munmap(t.base, t.map_bytes);
    else
      g_spare = t;
  } else {
    free(p);
  }
}

void mem_drop_spare() { drop_spare(); }
