/*
 * Checks the allocator through std::vector on both sides of the 2 MiB threshold, then its refusal
 * of an impossible count.
 */
#include "util/huge_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace tessaline::util {
namespace {

TEST(HugePageAllocatorTest, LargeBlocksAreWholeAlignedHugePages) {
  std::vector<std::uint32_t, HugePageAllocator<std::uint32_t>> small(1000);
  std::vector<std::uint32_t, HugePageAllocator<std::uint32_t>> large(3'000'000);  // 12 MB
  std::iota(large.begin(), large.end(), 0u);
  EXPECT_EQ(large[2'999'999], 2'999'999u);
  const auto at = reinterpret_cast<std::uintptr_t>(large.data());
  // Where huge pages are not wanted, the block comes from std::allocator, which promises no such
  // alignment.
  if (WantsHugePages(large.size() * sizeof(std::uint32_t))) {
    EXPECT_EQ(at % kHugePageBytes, 0u);
  }
  EXPECT_FALSE(WantsHugePages(small.size() * sizeof(std::uint32_t)));
  // Growing moves the elements into a new block like any vector's.
  large.push_back(7);
  large.resize(5'000'000);
  EXPECT_EQ(large[2'999'999], 2'999'999u);
  EXPECT_EQ(large[3'000'000], 7u);
}

TEST(HugePageAllocatorTest, ABlockTooLargeToCountIsRefused) {
  HugePageAllocator<std::uint64_t> allocator;
  // SIZE_MAX / 4 elements of 8 bytes are about twice what std::size_t can count;
  // std::bad_array_new_length, thrown before the product wraps, derives from std::bad_alloc.
  EXPECT_THROW((void)allocator.allocate(static_cast<std::size_t>(-1) / 4), std::bad_alloc);
}

}  // namespace
}  // namespace tessaline::util
