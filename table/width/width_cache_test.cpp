#include "table/width/width_cache.h"

#include <string>

#include <gtest/gtest.h>

namespace tessaline::width {
namespace {

TEST(WidthCacheTest, KeyedByTextAndSetting) {
  WidthCache cache(4);
  cache.Insert(false, "é", 1);
  cache.Insert(true, "é", 2);
  EXPECT_EQ(cache.Find(false, "é"), 1u);
  EXPECT_EQ(cache.Find(true, "é"), 2u);
  EXPECT_EQ(cache.Find(false, "e"), std::nullopt);
}

TEST(WidthCacheTest, DropsLeastRecentlyUsed) {
  WidthCache cache(3);
  cache.Insert(false, "a1", 1);
  cache.Insert(false, "a2", 2);
  cache.Insert(false, "a3", 3);
  ASSERT_EQ(cache.Find(false, "a1"), 1u);  // now a2 is the oldest
  cache.Insert(false, "a4", 4);
  EXPECT_EQ(cache.Size(), 3u);
  EXPECT_EQ(cache.Find(false, "a2"), std::nullopt);
  EXPECT_EQ(cache.Find(false, "a1"), 1u);
  EXPECT_EQ(cache.Find(false, "a3"), 3u);
  EXPECT_EQ(cache.Find(false, "a4"), 4u);
}

TEST(WidthCacheTest, InsertOfPresentKeyKeepsOneEntry) {
  WidthCache cache(2);
  cache.Insert(false, "ab", 2);
  cache.Insert(false, "ab", 2);
  cache.Insert(false, "cd", 2);
  EXPECT_EQ(cache.Size(), 2u);
  EXPECT_EQ(cache.Find(false, "ab"), 2u);
}

TEST(WidthCacheTest, HoldsAtMostItsCapacity) {
  WidthCache cache(8192);
  for (int i = 0; i < 10000; ++i) {
    cache.Insert(false, std::to_string(i), 1);
  }
  EXPECT_EQ(cache.Size(), 8192u);
  EXPECT_EQ(cache.Find(false, "1807"), std::nullopt);
  EXPECT_EQ(cache.Find(false, "1808"), 1u);
  cache.Clear();
  EXPECT_EQ(cache.Size(), 0u);
  EXPECT_EQ(cache.Find(false, "9999"), std::nullopt);
}

}  // namespace
}  // namespace tessaline::width
