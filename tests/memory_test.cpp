#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sys/mman.h>

#include "memory.h"

namespace {

// Grows a block from 8 bytes through the small and the large range and
// back, checking after every step that the contents survived.
TEST(Memory, GrowKeepsContentsAcrossSmallAndLargeBlocks) {
  size_t bytes = 8;
  auto* p = static_cast<uint32_t*>(mem_alloc(bytes));
  ASSERT_NE(p, nullptr);
  p[0] = 7;
  p[1] = 8;
  size_t filled = 2;
  while (bytes < (size_t{64} << 20)) {
    p = static_cast<uint32_t*>(mem_grow(p, bytes, bytes * 2));
    bytes *= 2;
    ASSERT_NE(p, nullptr);
    for (size_t i = 0; i < filled; ++i)
      ASSERT_EQ(p[i], i < 2 ? 7 + i : uint32_t(i * 2654435761u)) << bytes;
    for (size_t i = filled; i < bytes / 4; ++i) p[i] = static_cast<uint32_t>(i * 2654435761u);
    filled = bytes / 4;
    if (bytes >= (size_t{1} << 20)) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (size_t{2} << 20), 0u);
    }
  }
  p = static_cast<uint32_t*>(mem_grow(p, bytes, 100));  // shrinking keeps the contents
  EXPECT_EQ(p[24], uint32_t(24 * 2654435761u));
  mem_free(p, 100);
  mem_free(nullptr, 0);
}

TEST(Memory, EmptyAndImpossibleRequests) {
  void* p = mem_alloc(0);
  EXPECT_NE(p, nullptr);
  EXPECT_EQ(mem_grow(p, 0, SIZE_MAX - 8), nullptr);  // the old block stays valid
  mem_free(p, 0);
  EXPECT_EQ(mem_alloc(SIZE_MAX), nullptr);
  EXPECT_EQ(mem_alloc(size_t{1} << 62), nullptr);
}

// A large block released serves the next large block that fits, with its
// pages (and its old bytes) still there; the block kept is always the last
// released, and one that does not fit gets a mapping of its own.
TEST(Memory, AReleasedLargeBlockServesTheNextThatFits) {
  const size_t mib = size_t{1} << 20;
  mem_drop_spare();
  auto* first = static_cast<uint32_t*>(mem_alloc(mib));
  ASSERT_NE(first, nullptr);
  first[0] = 0x5eed;
  mem_free(first, mib);

  auto* again = static_cast<uint32_t*>(mem_alloc(mib / 2));
  ASSERT_EQ(again, first);
  EXPECT_EQ(again[0], 0x5eedu);  // not cleared: a block's bytes start out as anything
  auto* other = static_cast<uint32_t*>(mem_alloc(mib));  // the kept one is in use
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, again);
  mem_free(again, mib / 2);

  auto* larger = static_cast<uint32_t*>(mem_alloc(8 * mib));  // does not fit: a new mapping
  ASSERT_NE(larger, nullptr);
  EXPECT_NE(larger, again);
  larger[8 * mib / 4 - 1] = 1;
  mem_free(larger, 8 * mib);
  mem_free(other, mib);  // the last released: kept, the larger one unmapped
  EXPECT_EQ(mem_alloc(mib), other);
  mem_free(other, mib);
  mem_drop_spare();
}

}  // namespace

// The sanitizer build also checks every assertion of the program.
#if defined(GENREF_SANITIZED) && defined(NDEBUG)
#error "the sanitizer build must be built with assertions"
#endif
