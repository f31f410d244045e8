#include "pages.h"

#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

namespace {

// How many times what its bytes cost in small pages a huge page's first
// touch may take before huge pages count as costly. The small page's
// measure is high already (its first touch also makes the page table of
// a fresh mapping): 3 us here, so the bound is 1.6 ms, between the 25 to
// 60 us of a huge page back to back and the 4.4 ms after a pause.
constexpr uint64_t kCostlyFactor = 1;

bool g_huge_cheap = true;
uint64_t g_small_page_ns = UINT64_MAX;  // the quickest first touch of a small page

uint64_t monotonic_ns() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

uint64_t (*g_now_ns)() = monotonic_ns;

size_t small_page() {
  static size_t page = 0;
  if (page == 0) page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

void advise(void* base, size_t bytes, bool huge) {
#if defined(MADV_HUGEPAGE) && defined(MADV_NOHUGEPAGE)
  madvise(base, bytes, huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
#else
  (void)base;
  (void)bytes;
  (void)huge;
#endif
}

// The time of writing a 0 byte at p.
uint64_t timed_touch(char* p) {
  const uint64_t start = g_now_ns();
  *static_cast<volatile char*>(p) = 0;
  return g_now_ns() - start;
}

}  // namespace

void pages_advise(void* base, size_t bytes) { advise(base, bytes, g_huge_cheap); }

void pages_touch_small(void* p) {
  const uint64_t t = timed_touch(static_cast<char*>(p));
  if (t < g_small_page_ns) g_small_page_ns = t;
}

void pages_fault_in(char* data, size_t from, size_t to, char* map_end) {
#if defined(MADV_HUGEPAGE)
  const uint64_t small_pages = kPagesHuge / small_page();
  for (size_t at = from; at < to && g_huge_cheap; at = (at / kPagesHuge + 1) * kPagesHuge) {
    const uint64_t t = timed_touch(data + at);
    if (g_small_page_ns != UINT64_MAX && t > kCostlyFactor * small_pages * g_small_page_ns) {
      g_huge_cheap = false;
      char* rest = data + (at / kPagesHuge + 1) * kPagesHuge;
      if (rest < map_end) advise(rest, static_cast<size_t>(map_end - rest), false);
    }
  }
#else
  (void)data;
  (void)from;
  (void)to;
  (void)map_end;
#endif
}

bool pages_huge_cheap() { return g_huge_cheap; }

void pages_reset_for_test(uint64_t (*now_ns)()) {
  g_now_ns = now_ns ? now_ns : monotonic_ns;
  g_huge_cheap = true;
  g_small_page_ns = UINT64_MAX;
}
