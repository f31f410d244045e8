#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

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

}  // namespace

// The sanitizer build also checks every assertion of the program.
#if defined(GENREF_SANITIZED) && defined(NDEBUG)
#error "the sanitizer build must be built with assertions"
#endif
