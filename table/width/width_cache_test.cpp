#include "table/width/width_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "table/width/testing/width_testing.h"
#include "tests/support/test_support.h"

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
  // Filled again after emptying, nothing of the old entries shows through.
  for (int i = 0; i < 100; ++i) cache.Insert(Key(false, "new" + std::to_string(i)), 2);
  for (int i = 0; i < 10000; i += 7) {
    ASSERT_EQ(cache.Find(Key(false, std::to_string(i))), std::nullopt) << i;
  }
  EXPECT_EQ(cache.Find(Key(false, "new99")), 2u);
  EXPECT_EQ(cache.Size(), 100u);
}

// A cache that holds none measures every text afresh, and no call throws.
void ExpectHoldsNone(WidthCache& cache) {
  EXPECT_EQ(cache.Capacity(), 0u);
  cache.Insert(Key(false, "美元"), 4);
  EXPECT_EQ(cache.Find(Key(false, "美元")), std::nullopt);
  EXPECT_EQ(cache.FindOrMeasure(Key(false, "美元"), [] { return std::size_t{4}; }), 4u);
  EXPECT_EQ(cache.Size(), 0u);
}

TEST(WidthCacheTest, HoldsNoneAboveItsLimit) {
  WidthCache cache(WidthCache::kMaxCapacity + 1);
  ExpectHoldsNone(cache);
}

// Where memory is too short for its entries, the cache holds none instead of
// throwing: made under a ceiling on address space just above what the process
// has mapped, in a child. An exception from the constructor would end the
// child by SIGABRT, since the constructor is noexcept.
TEST(WidthCacheTest, HoldsNoneWithoutMemoryForItsEntries) {
  const int status = testing::InChild([] {
    if (!testing::LimitAddressSpace(std::size_t{1} << 20)) return testing::kNoAddressSpaceLimit;
    WidthCache cache(std::size_t{1} << 20);  // about 190 MB
    ExpectHoldsNone(cache);
    return ::testing::Test::HasFailure() ? 1 : 0;
  });
  if (status == testing::kNoAddressSpaceLimit)
    GTEST_SKIP() << "no ceiling on address space holds here";
  EXPECT_EQ(status, 0);
}

// Every length around the boundary between texts kept beside their slot and
// texts kept apart, growing and then shrinking, so each slot is reused with
// both kinds and with longer and shorter texts than it held.
TEST(WidthCacheTest, KeepsTextsOfEveryLength) {
  WidthCache cache(16);
  std::vector<std::size_t> lengths;
  for (std::size_t length = 0; length <= 140; ++length) lengths.push_back(length);
  for (std::size_t length = 140; length-- > 0;) lengths.push_back(length);
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    const std::string text(lengths[i], static_cast<char>('a' + i % 26));
    cache.Insert(Key(false, text), lengths[i]);
    ASSERT_EQ(cache.Find(Key(false, text)), lengths[i]) << "length " << lengths[i];
    if (!text.empty()) {
      std::string other = text;
      other.back() = '#';
      ASSERT_EQ(cache.Find(Key(false, other)), std::nullopt) << "length " << lengths[i];
    }
  }
  for (std::size_t i = lengths.size() - 16; i < lengths.size(); ++i) {
    const std::string text(lengths[i], static_cast<char>('a' + i % 26));
    EXPECT_EQ(cache.Find(Key(false, text)), lengths[i]) << "length " << lengths[i];
  }
}

// Against a plain model of the same policy: random keys of many lengths, a
// few more than the cache holds, so entries are evicted and index buckets
// moved over and over; both the lookup-then-store path and FindOrMeasure are
// used.
TEST(WidthCacheTest, MatchesAModelUnderChurn) {
  for (const std::size_t capacity : {1u, 5u, 64u, 300u}) {
    WidthCache cache(capacity);
    std::list<std::pair<std::string, std::size_t>> model;  // newest first
    const std::size_t key_count = capacity * 2 + 3;
    unsigned state = 12345;
    for (int step = 0; step < 30000; ++step) {
      state = state * 1103515245u + 12345u;
      const std::size_t pick = (state >> 8) % key_count;
      const bool wide = pick % 2 == 1;  // the same text under both settings
      std::ostringstream text_stream;
      // Lengths from 2 to over 160 bytes, so slots change between short
      // texts kept beside them and long ones kept apart, both ways.
      text_stream << 't' << pick / 2 << std::string(pick / 2 % 5 * 40, '.');
      const std::string text = text_stream.str();
      text_stream << (wide ? "/wide" : "/narrow");
      const std::string model_key = text_stream.str();
      const std::size_t width = pick + 100;
      const auto in_model = std::find_if(
          model.begin(), model.end(), [&](const auto& entry) { return entry.first == model_key; });
      std::optional<std::size_t> found;
      bool measured = false;
      if (step % 2 == 0) {
        found = cache.Find(Key(wide, text));
        if (!found) cache.Insert(Key(wide, text), width);
      } else {
        const std::size_t got = cache.FindOrMeasure(Key(wide, text), [&] {
          measured = true;
          return width;
        });
        if (!measured) found = got;
      }
      SCOPED_TRACE(::testing::Message()
                   << "capacity " << capacity << " step " << step << " key " << model_key);
      if (in_model == model.end()) {
        ASSERT_EQ(found, std::nullopt);
        model.emplace_front(model_key, width);
        if (model.size() > capacity) model.pop_back();
      } else {
        ASSERT_EQ(found, in_model->second);
        model.splice(model.begin(), model, in_model);
      }
      ASSERT_EQ(cache.Size(), model.size());
    }
  }
}

// Texts whose hashes share their home bucket under one key, as an answer
// could hold were that key known: looking them up costs no more than a ring
// of buckets each under that key, and under any other key they spread like
// any texts. Work is counted in buckets looked at, never timed.
TEST(WidthCacheTest, CollidingTextsCostWorkInProportionToTheirNumber) {
  constexpr std::size_t kCapacity = 256;         // 2048 buckets
  constexpr std::uint64_t kHomeBits = 2048 - 1;  // a home bucket's bits
  constexpr std::size_t kRing = 16;              // buckets a key may use
  const WidthCache::HashKey chosen = {{0x0123456789ABCDEFu, 42, 7, 0xFEDCBA9876543210u}};
  const WidthCache hasher(kCapacity, chosen);
  const auto hash = [&hasher](const std::string& text) {
    return WidthTestAccess::Hash(hasher, Key(false, text));
  };
  std::vector<std::string> texts;
  const std::uint64_t home = hash("美元") & kHomeBits;
  for (std::uint64_t i = 0; texts.size() < 1000; ++i) {
    std::string text = "美元" + std::to_string(i);
    if ((hash(text) & kHomeBits) == home) texts.push_back(std::move(text));
  }
  // Two rounds over four times as many texts as the cache holds: every
  // lookup misses, and, where there is room, stores and evicts.
  const auto buckets_looked_at = [&texts](const WidthCache::HashKey& key) {
    WidthCache cache(kCapacity, key);
    std::uint64_t looked_at = 0;
    for (int round = 0; round < 2; ++round) {
      for (const std::string& text : texts) {
        looked_at += WidthTestAccess::BucketsLookedAt(cache, Key(false, text));
        EXPECT_EQ(cache.FindOrMeasure(Key(false, text), [] { return std::size_t{9}; }), 9u);
      }
    }
    return looked_at;
  };
  const std::uint64_t lookups = 2 * texts.size();
  // A lookup stays within one ring.
  const std::uint64_t under_chosen = buckets_looked_at(chosen);
  EXPECT_LE(under_chosen, lookups * kRing);
  // The texts do collide: each lookup walks the ring they filled.
  EXPECT_GE(under_chosen, lookups * kRing / 2);
  const WidthCache::HashKey others[] = {
      {{1, 2, 3, 4}},
      {{chosen.words[0] ^ 1, chosen.words[1], chosen.words[2], chosen.words[3]}},
      WidthCache::RandomHashKey()};
  for (const WidthCache::HashKey& other : others) {
    EXPECT_LE(buckets_looked_at(other), lookups * 2) << "key " << other.words[0];
  }
}

}  // namespace
}  // namespace tessaline::width
