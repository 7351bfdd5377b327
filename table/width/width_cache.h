#ifndef TESSALINE_TABLE_WIDTH_WIDTH_CACHE_H_
#define TESSALINE_TABLE_WIDTH_WIDTH_CACHE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace tessaline::width {

// Least-recently-used map from (WideAmbiguous, text) to the text's width.
// Every member takes one mutex; a lookup takes it too, because a hit moves the
// entry to the front. Safe to use from several threads.
class WidthCache {
 public:
  // The key with its hash, computed once for a lookup and the store after it.
  // `text` must stay valid while the key is used.
  struct Key {
    Key(bool wide, std::string_view bytes);

    bool wide_ambiguous;
    std::string_view text;
    std::uint64_t hash;
  };

  // The most entries a cache can be made to hold. Slots are numbered in 32
  // bits, and the index table of eight buckets per entry must stay countable
  // in a 32-bit size_t.
  static constexpr std::size_t kMaxCapacity = std::size_t{1} << 24;

  // capacity: at most kMaxCapacity entries (std::length_error beyond); 0
  // stores nothing. All memory for the entries' bookkeeping and short texts
  // is had here (std::bad_alloc when it cannot be), so storing later
  // allocates only for texts longer than 64 bytes.
  explicit WidthCache(std::size_t capacity);
  WidthCache(const WidthCache&) = delete;
  WidthCache& operator=(const WidthCache&) = delete;

  // The stored width, which becomes the most recently used entry.
  std::optional<std::size_t> Find(const Key& key);
  // Stores a width, dropping the least recently used entry when full. A key
  // already present is left as it is. Never throws: when a long text finds
  // no memory to be kept in, the cache stays as it was.
  void Insert(const Key& key, std::size_t width);
  // Find, and on a miss `measure()` and Insert, all under one taking of the
  // lock: the measurement of a short text costs less than a second locking,
  // and no other thread can store the same key in between. `measure` runs
  // under the lock, so it must not use this cache.
  template <typename Measure>
  std::size_t FindOrMeasure(const Key& key, const Measure& measure);
  void Clear();
  std::size_t Size();

 private:
  // Entries live in a fixed array of slots, linked in recency order by index,
  // and are found through an open-addressing table of slot indices. A text of
  // up to kInlineBytes bytes sits in a cache line of its own in an array
  // parallel to the slots; a longer one in a heap block that a later text
  // no longer than it reuses. So a miss touches few cache lines and, once
  // the cache is full, allocates nothing for short texts.
  static constexpr std::uint32_t kNone = UINT32_MAX;
  static constexpr std::size_t kInlineBytes = 64;
  struct Slot {
    std::uint64_t hash = 0;
    std::size_t width = 0;
    std::size_t size_and_wide = 0;  // text size * 2 + wide_ambiguous
    std::uint32_t newer = kNone;
    std::uint32_t older = kNone;
  };
  struct alignas(kInlineBytes) InlineText {
    char bytes[kInlineBytes];
  };
  // The low half of the hash rides along with the slot index, so probing
  // past other keys and moving buckets never touches the slots. The slot is
  // stored plus one, so that zeroed memory is a table of empty buckets.
  struct Bucket {
    std::uint32_t slot_plus_one;
    std::uint32_t hash;

    bool empty() const { return slot_plus_one == 0; }
    std::uint32_t slot() const { return slot_plus_one - 1; }
  };
  struct FreeBuckets {
    void operator()(Bucket* buckets) const;
  };

  // The width in `bucket` (found by Probe), which becomes the most recently
  // used entry; nullopt when the bucket is empty.
  std::optional<std::size_t> TouchLocked(std::size_t bucket);
  // Stores an absent key; `bucket` is the empty bucket Probe found for it.
  void StoreLocked(const Key& key, std::size_t bucket, std::size_t width);
  // Puts the key's text into a slot, in `new_block` when one is given.
  void CopyText(std::uint32_t slot, std::string_view text, std::unique_ptr<char[]> new_block);
  static std::size_t SizeAndWide(const Key& key);
  std::size_t TextSize(std::uint32_t slot) const;
  const char* TextOf(std::uint32_t slot) const;
  bool Matches(std::uint32_t slot, const Key& key) const;
  // The bucket that holds the key, or the empty bucket where it would go.
  std::size_t Probe(const Key& key) const;
  // The bucket that holds a stored slot.
  std::size_t BucketOf(std::uint32_t slot) const;
  // Empties a bucket; returns the bucket left empty after moving the later
  // entries of its probe run back.
  std::size_t EraseBucket(std::size_t bucket);
  void Unlink(std::uint32_t slot);
  void PushNewest(std::uint32_t slot);

  const std::size_t capacity_;
  const std::size_t bucket_mask_;
  std::mutex mutex_;
  std::vector<Slot> slots_;
  std::vector<InlineText> inline_texts_;             // beside slots_[i]
  std::vector<std::unique_ptr<char[]>> long_texts_;  // likewise, or null
  // bucket_mask_ + 1 of them, from calloc: the pages are touched only as
  // entries land in them.
  const std::unique_ptr<Bucket[], FreeBuckets> buckets_;
  std::uint32_t newest_ = kNone;
  std::uint32_t oldest_ = kNone;
};

template <typename Measure>
std::size_t WidthCache::FindOrMeasure(const Key& key, const Measure& measure) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::size_t bucket = Probe(key);
  if (const auto stored = TouchLocked(bucket)) return *stored;
  const std::size_t width = measure();
  StoreLocked(key, bucket, width);
  return width;
}

}  // namespace tessaline::width

#endif  // TESSALINE_TABLE_WIDTH_WIDTH_CACHE_H_
