#ifndef TESSALINE_TABLE_WIDTH_WIDTH_CACHE_H_
#define TESSALINE_TABLE_WIDTH_WIDTH_CACHE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace tessaline::width {

// Least-recently-used map from (WideAmbiguous, text) to the text's width.
// Every member takes one mutex; a lookup takes it too, because a hit moves the
// entry to the front. Safe to use from several threads. Whatever texts it is
// given, a lookup or a store takes time in proportion to the text's length:
// keys are hashed with a secret of the cache's own, and a key is looked for
// only within a fixed number of buckets (kRingBuckets).
class WidthCache {
 public:
  // What a width is stored under. `text` must stay valid while the key is
  // used.
  struct Key {
    Key(bool wide, std::string_view bytes) : wide_ambiguous(wide), text(bytes) {}

    bool wide_ambiguous;
    std::string_view text;
  };

  // The secret the cache hashes its keys with. Texts come from the service's
  // answer: were the hash fixed and known, an answer could hold texts that
  // all land on one bucket, and every lookup would walk past the others.
  struct HashKey {
    std::array<std::uint64_t, 4> words;
  };
  // A key no one outside the process can foresee (util::FillUnpredictable).
  static HashKey RandomHashKey();

  // The most entries a cache can be made to hold. Slots are numbered in 32
  // bits, and the index table of eight buckets per entry must stay countable
  // in a 32-bit size_t.
  static constexpr std::size_t kMaxCapacity = std::size_t{1} << 24;

  // A key is looked for only among the buckets of one ring of kRingBuckets,
  // chosen by its hash; when they are all taken by other keys, the key is
  // not stored (its width is measured again next time). So a lookup or a
  // store looks at no more than a ring's worth of buckets and texts, however
  // the keys' hashes fall; with hashes spread evenly at most an eighth of
  // the buckets are taken and a ring is all but never full.
  static constexpr std::size_t kRingBuckets = 16;

  // A cache of `capacity` entries, or of none (Capacity() == 0: it stores
  // nothing) when `capacity` is above kMaxCapacity or the memory for it cannot
  // be had. `hash_key` stays for the cache's life. All memory for the
  // entries' bookkeeping and short texts is had here, so storing later
  // allocates only for texts longer than 64 bytes. Never throws, and asks
  // nothing of the C++ allocation functions: where memory is that short, even
  // a std::bad_alloc may find no memory to be thrown in.
  explicit WidthCache(std::size_t capacity, const HashKey& hash_key = RandomHashKey()) noexcept;
  ~WidthCache();
  WidthCache(const WidthCache&) = delete;
  WidthCache& operator=(const WidthCache&) = delete;

  // The most entries the cache holds; 0 when it was given no memory.
  std::size_t Capacity() const { return capacity_; }

  // The stored width, which becomes the most recently used entry.
  std::optional<std::size_t> Find(const Key& key);
  // Stores a width, dropping the least recently used entry when full. A key
  // already present is left as it is. Never throws: when a long text finds
  // no memory to be kept in, or the key's ring has no room, the cache stays
  // as it was.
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
  // The width library's test support, which builds keys whose hashes collide
  // and counts the buckets a lookup looks at
  // (table/width/testing/width_testing.h).
  friend class WidthTestAccess;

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
  // Arrays from the C library's allocation functions, which report a
  // shortage by returning null.
  struct Free {
    void operator()(void* memory) const;
  };
  template <typename T>
  using Array = std::unique_ptr<T[], Free>;

  static constexpr std::size_t kRingMask = kRingBuckets - 1;
  static_assert((kRingBuckets & kRingMask) == 0, "a ring is a power of two buckets");
  // What Probe returns when the key is absent and its ring has no room.
  static constexpr std::size_t kNoRoom = SIZE_MAX;

  // The width in `bucket` (found by Probe), which becomes the most recently
  // used entry; nullopt when the bucket is empty or kNoRoom.
  std::optional<std::size_t> TouchLocked(std::size_t bucket);
  // Stores an absent key whose hash is `hash`; `bucket` is what Probe found
  // for it (an empty bucket, or kNoRoom, and then nothing is stored).
  void StoreLocked(const Key& key, std::uint64_t hash, std::size_t bucket, std::size_t width);
  // Puts the key's text into a slot, in `new_block` (which the slot then
  // owns) when one is given.
  void CopyText(std::uint32_t slot, std::string_view text, char* new_block);
  std::uint64_t Hash(const Key& key) const;
  static std::size_t SizeAndWide(const Key& key);
  std::size_t TextSize(std::uint32_t slot) const;
  const char* TextOf(std::uint32_t slot) const;
  bool Matches(std::uint32_t slot, const Key& key, std::uint64_t hash) const;
  // The bucket of the ring of `home` that lies `step` places on from it.
  std::size_t RingBucket(std::size_t home, std::size_t step) const;
  // The bucket that holds the key, the empty bucket where it would go, or
  // kNoRoom.
  std::size_t Probe(const Key& key, std::uint64_t hash) const;
  // The bucket that holds a stored slot.
  std::size_t BucketOf(std::uint32_t slot) const;
  // Empties a bucket; returns the bucket left empty after moving the later
  // entries of its probe run back.
  std::size_t EraseBucket(std::size_t bucket);
  void Unlink(std::uint32_t slot);
  void PushNewest(std::uint32_t slot);

  std::size_t capacity_ = 0;
  std::size_t bucket_mask_ = 0;
  const HashKey hash_key_;
  std::mutex mutex_;
  std::size_t size_ = 0;  // slots in use, slots_[0..size_)
  Array<Slot> slots_;
  Array<InlineText> inline_texts_;  // beside slots_[i]
  Array<char*> long_texts_;         // likewise, from new[], or null
  // bucket_mask_ + 1 of them, zeroed by calloc: the pages are touched only as
  // entries land in them.
  Array<Bucket> buckets_;
  std::uint32_t newest_ = kNone;
  std::uint32_t oldest_ = kNone;
};

template <typename Measure>
std::size_t WidthCache::FindOrMeasure(const Key& key, const Measure& measure) {
  if (capacity_ == 0) return measure();
  const std::uint64_t hash = Hash(key);
  std::lock_guard<std::mutex> lock(mutex_);
  const std::size_t bucket = Probe(key, hash);
  if (const auto stored = TouchLocked(bucket)) return *stored;
  const std::size_t width = measure();
  StoreLocked(key, hash, bucket, width);
  return width;
}

}  // namespace tessaline::width

#endif  // TESSALINE_TABLE_WIDTH_WIDTH_CACHE_H_
