// How large blocks get their pages: huge ones faulted in ahead while they
// prove cheap, small ones once one proves costly. The touches are timed by
// a scripted clock, and the pages' advice and residence read back from
// the kernel's account of the process's mappings.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "memory.h"
#include "pages.h"
#include "test_util.h"

#if defined(__linux__)

namespace {

// The scripted clock: each timed touch reads it twice, and the second
// reading is the first plus the next of these durations (the last repeats).
std::vector<uint64_t> g_durations;
size_t g_readings = 0;
uint64_t scripted_ns() {
  static uint64_t now = 0;
  const size_t touch = g_readings++ / 2;
  if (g_readings % 2 == 0)
    now += g_durations[touch < g_durations.size() ? touch : g_durations.size() - 1];
  return now;
}

void script_touches(std::vector<uint64_t> durations) {
  g_durations = std::move(durations);
  g_readings = 0;
  pages_reset_for_test(scripted_ns);
  mem_drop_spare();  // every block made from here on is a fresh mapping
}

// The mapping that holds `p`, as /proc/self/smaps has it: its advice flags
// and resident kilobytes.
struct mapping_t {
  std::string flags;
  size_t rss_kb = 0;
};

mapping_t mapping_of(const void* p) {
  mapping_t m;
  FILE* f = fopen("/proc/self/smaps", "r");
  if (!f) return m;
  const auto at = reinterpret_cast<uintptr_t>(p);
  bool inside = false;
  char line[512];
  while (fgets(line, sizeof line, f)) {
    unsigned long start, end;
    if (sscanf(line, "%lx-%lx ", &start, &end) == 2) {  // a mapping's first line
      if (inside) break;
      inside = start <= at && at < end;
    } else if (inside) {
      size_t kb;
      if (sscanf(line, "Rss: %zu kB", &kb) == 1) m.rss_kb = kb;
      if (strncmp(line, "VmFlags:", 8) == 0) m.flags = line + 8;
    }
  }
  fclose(f);
  return m;
}

bool has_flag(const mapping_t& m, const std::string& flag) {
  std::istringstream words(m.flags);
  for (std::string w; words >> w;)
    if (w == flag) return true;
  return false;
}

constexpr size_t kBlock = size_t{8} << 20;  // four huge pages
constexpr uint64_t kSmallNs = 1000;

class MemoryPages : public ::testing::Test {
 protected:
  void SetUp() override {
    // The advice flags need a kernel with huge pages, and the account of
    // the mappings the process's own (not an emulator's).
    if (access("/sys/kernel/mm/transparent_hugepage", F_OK) != 0 || !program_runs_natively())
      GTEST_SKIP() << "no transparent huge pages here";
  }
  void TearDown() override { pages_reset_for_test(nullptr); }
};

// Cheap huge pages: a block is faulted in ahead, a touch a huge page, and
// keeps asking for huge pages.
TEST_F(MemoryPages, CheapHugePagesAreFaultedInAhead) {
  script_touches({kSmallNs, 20 * kSmallNs});
  void* p = mem_alloc(kBlock);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(pages_huge_cheap());
  const mapping_t m = mapping_of(static_cast<char*>(p) + kBlock / 2);
  EXPECT_TRUE(has_flag(m, "hg")) << m.flags;
  EXPECT_GE(m.rss_kb * 1024, kBlock / kPagesHuge * size_t(sysconf(_SC_PAGESIZE)))
      << "each huge page touched before use";
  mem_free(p, kBlock);
}

// A huge page slower than its bytes in small pages: the rest of the block
// and every later block ask for small pages, and are not faulted in ahead.
TEST_F(MemoryPages, OneCostlyHugePageSettlesSmallPages) {
  const uint64_t costly = kPagesHuge / uint64_t(sysconf(_SC_PAGESIZE)) * kSmallNs * 3;
  script_touches({kSmallNs, 20 * kSmallNs, costly});
  void* p = mem_alloc(kBlock);
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(pages_huge_cheap());
  const mapping_t rest = mapping_of(static_cast<char*>(p) + kBlock - 1);
  EXPECT_TRUE(has_flag(rest, "nh")) << rest.flags;
  void* q = mem_alloc(kBlock);
  ASSERT_NE(q, nullptr);
  const mapping_t later = mapping_of(q);
  EXPECT_TRUE(has_flag(later, "nh")) << later.flags;
  EXPECT_LE(later.rss_kb * 1024, size_t(sysconf(_SC_PAGESIZE))) << "only the header page touched";
  mem_free(q, kBlock);
  mem_free(p, kBlock);
}

// Growing a block while huge pages are cheap and after they proved costly:
// the touches ahead land only in the new room, never on the contents.
TEST(MemoryGrowth, KeepsContentsWhetherHugePagesAreCheapOrNot) {
  for (uint64_t second :
       {20 * kSmallNs, kPagesHuge / uint64_t(sysconf(_SC_PAGESIZE)) * kSmallNs * 3}) {
    script_touches({kSmallNs, 20 * kSmallNs, second, 20 * kSmallNs});
    size_t bytes = size_t{3} << 20;  // not a whole number of huge pages
    auto* v = static_cast<uint8_t*>(mem_alloc(bytes));
    ASSERT_NE(v, nullptr);
    memset(v, 0xab, bytes);
    for (int step = 0; step < 3; ++step) {
      v = static_cast<uint8_t*>(mem_grow(v, bytes, bytes * 2 + 12345));
      ASSERT_NE(v, nullptr);
      for (size_t i = 0; i < bytes; i += 4093) ASSERT_EQ(v[i], 0xab) << i;
      ASSERT_EQ(v[bytes - 1], 0xab);
      memset(v + bytes, 0xab, bytes + 12345);
      bytes = bytes * 2 + 12345;
    }
    mem_free(v, bytes);
  }
  pages_reset_for_test(nullptr);
}

}  // namespace

#endif
