#include "table/width/width_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>
#include <utility>

namespace tessaline::width {
namespace {

using Key = WidthCache::Key;

TEST(WidthCacheTest, KeyedByTextAndSetting) {
  WidthCache cache(4);
  cache.Insert(Key(false, "é"), 1);
  cache.Insert(Key(true, "é"), 2);
  EXPECT_EQ(cache.Find(Key(false, "é")), 1u);
  EXPECT_EQ(cache.Find(Key(true, "é")), 2u);
  EXPECT_EQ(cache.Find(Key(false, "e")), std::nullopt);
}

TEST(WidthCacheTest, DropsLeastRecentlyUsed) {
  WidthCache cache(3);
  cache.Insert(Key(false, "a1"), 1);
  cache.Insert(Key(false, "a2"), 2);
  cache.Insert(Key(false, "a3"), 3);
  ASSERT_EQ(cache.Find(Key(false, "a1")), 1u);  // now a2 is the oldest
  cache.Insert(Key(false, "a4"), 4);
  EXPECT_EQ(cache.Size(), 3u);
  EXPECT_EQ(cache.Find(Key(false, "a2")), std::nullopt);
  EXPECT_EQ(cache.Find(Key(false, "a1")), 1u);
  EXPECT_EQ(cache.Find(Key(false, "a3")), 3u);
  EXPECT_EQ(cache.Find(Key(false, "a4")), 4u);
}

TEST(WidthCacheTest, InsertOfPresentKeyKeepsOneEntry) {
  WidthCache cache(2);
  cache.Insert(Key(false, "ab"), 2);
  cache.Insert(Key(false, "ab"), 2);
  cache.Insert(Key(false, "cd"), 2);
  EXPECT_EQ(cache.Size(), 2u);
  EXPECT_EQ(cache.Find(Key(false, "ab")), 2u);
}

TEST(WidthCacheTest, HoldsAtMostItsCapacity) {
  WidthCache cache(8192);
  for (int i = 0; i < 10000; ++i) {
    cache.Insert(Key(false, std::to_string(i)), 1);
  }
  EXPECT_EQ(cache.Size(), 8192u);
  EXPECT_EQ(cache.Find(Key(false, "1807")), std::nullopt);
  EXPECT_EQ(cache.Find(Key(false, "1808")), 1u);
  cache.Clear();
  EXPECT_EQ(cache.Size(), 0u);
  EXPECT_EQ(cache.Find(Key(false, "9999")), std::nullopt);
}

// Against a plain model of the same policy: many small keys in a small
// cache, so entries are evicted and buckets shifted over and over.
TEST(WidthCacheTest, MatchesAModelUnderChurn) {
  constexpr std::size_t kCapacity = 5;
  WidthCache cache(kCapacity);
  std::list<std::pair<std::string, std::size_t>> model;  // newest first
  unsigned state = 12345;
  for (int step = 0; step < 20000; ++step) {
    state = state * 1103515245u + 12345u;
    const std::string text = std::to_string((state >> 16) % 12);
    const auto in_model = std::find_if(model.begin(), model.end(),
                                       [&text](const auto& entry) { return entry.first == text; });
    const auto found = cache.Find(Key(false, text));
    if (in_model == model.end()) {
      ASSERT_EQ(found, std::nullopt) << "step " << step << " text " << text;
      cache.Insert(Key(false, text), text.size() + 100);
      model.emplace_front(text, text.size() + 100);
      if (model.size() > kCapacity) model.pop_back();
    } else {
      ASSERT_EQ(found, in_model->second) << "step " << step << " text " << text;
      model.splice(model.begin(), model, in_model);
    }
    ASSERT_EQ(cache.Size(), model.size());
  }
}

}  // namespace
}  // namespace tessaline::width
