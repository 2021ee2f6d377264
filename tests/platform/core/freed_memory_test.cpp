// The allocator's thresholds held: a large buffer freed goes back to the
// system at once, however large the buffers freed before it were.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/process/freed_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tellwick {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kOwnAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kOwnAllocator = true;
#else
constexpr bool kOwnAllocator = false;
#endif
#else
constexpr bool kOwnAllocator = false;
#endif

TEST(FreedMemoryTest, BuffersOfAPagesPictureAreMappedOnTheirOwnAfterLargerOnesWereFreed) {
#if !defined(__GLIBC__)
  GTEST_SKIP() << "the thresholds are glibc's";
#else
  if (kOwnAllocator) GTEST_SKIP() << "a sanitizer's allocator keeps its own heaps";
  holdFreedMemoryThresholds();
  holdFreedMemoryThresholds();  // once is what counts
  // Left to itself, glibc raises its thresholds to the size of each mapped
  // buffer freed: a 6 MB one freed, a 4 MB one then came from the heap and
  // stayed there when freed.
  for (int round = 0; round < 3; ++round) {
    void* large = std::malloc(6 << 20);
    ASSERT_NE(large, nullptr);
    std::memset(large, 1, 6 << 20);
    std::free(large);
  }
  const std::size_t mappedBefore = mallinfo2().hblkhd;
  void* page = std::malloc(4 << 20);
  ASSERT_NE(page, nullptr);
  std::memset(page, 1, 4 << 20);
  EXPECT_GE(mallinfo2().hblkhd, mappedBefore + (4u << 20));
  std::free(page);
  EXPECT_EQ(mallinfo2().hblkhd, mappedBefore);
#endif
}

}  // namespace
}  // namespace tellwick
