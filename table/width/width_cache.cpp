#include "table/width/width_cache.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>

#include "util/entropy.h"

namespace tessaline::width {
namespace {

// The 128-bit product of a and b, its high half folded onto its low half.
// Where either factor is unknown, so is the result, bit by bit; unlike a
// multiplication kept to 64 bits, whose top bit moves the same way whatever
// the factors, so that a change in one input word could be undone by the
// next.
std::uint64_t FoldedMultiply(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
  __extension__ typedef unsigned __int128 Product;
  const Product product = static_cast<Product>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
#else
  // Four 32-bit products, as a 32-bit target multiplies anyway.
  constexpr std::uint64_t kLow = 0xFFFFFFFFu;
  const std::uint64_t low_low = (a & kLow) * (b & kLow);
  const std::uint64_t high_low = (a >> 32) * (b & kLow);
  const std::uint64_t low_high = (a & kLow) * (b >> 32);
  const std::uint64_t high_high = (a >> 32) * (b >> 32);
  const std::uint64_t middle = (low_low >> 32) + (high_low & kLow) + low_high;
  const std::uint64_t low = (middle << 32) | (low_low & kLow);
  const std::uint64_t high = high_high + (high_low >> 32) + (middle >> 32);
  return low ^ high;
#endif
}

std::uint64_t Read64(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

std::uint64_t Read32(const char* bytes) {
  std::uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Sixteen bytes per folded multiplication, each word mixed with a secret
// before it meets the state, in two independent lanes from 32 bytes on so
// that the multiplications overlap. The length is in the seed, so the
// overlapping reads at the end never make two texts of different lengths
// alike. Not a cryptographic hash: it only has to keep an outsider, who sees
// no hash, from finding texts that share buckets.
std::uint64_t HashText(const WidthCache::HashKey& secret, bool wide_ambiguous,
                       std::string_view text) {
  // Each word of the secret is taken with a fixed one of many set bits (the
  // first hexadecimal digits of pi), so that no multiplier is small, even
  // for a key such as {1, 2, 3, 4} that a test may choose.
  const std::array<std::uint64_t, 4> key = {
      secret.words[0] ^ 0x243F6A8885A308D3u, secret.words[1] ^ 0x13198A2E03707344u,
      secret.words[2] ^ 0xA4093822299F31D0u, secret.words[3] ^ 0x082EFA98EC4E6C89u};
  const std::size_t size = text.size();
  const char* data = text.data();
  const std::uint64_t length = std::uint64_t{size} * 2 + (wide_ambiguous ? 1 : 0);
  std::uint64_t lane0 = key[0] ^ length;
  std::uint64_t lane1 = key[1] ^ length;
  if (size <= 16) {
    // Every byte is read: the two words overlap for fewer than 16 bytes.
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    if (size >= 8) {
      first = Read64(data);
      last = Read64(data + size - 8);
    } else if (size >= 4) {
      first = Read32(data);
      last = Read32(data + size - 4);
    } else if (size > 0) {
      first = static_cast<unsigned char>(data[0]);
      last = std::uint64_t{static_cast<unsigned char>(data[size / 2])} << 8 |
             static_cast<unsigned char>(data[size - 1]);
    }
    lane0 = FoldedMultiply(first ^ key[2], last ^ lane0);
    return FoldedMultiply(lane0, lane1 ^ key[3]);
  }
  std::size_t i = 0;
  for (; size - i > 32; i += 32) {
    lane0 = FoldedMultiply(Read64(data + i) ^ key[2], Read64(data + i + 8) ^ lane0);
    lane1 = FoldedMultiply(Read64(data + i + 16) ^ key[3], Read64(data + i + 24) ^ lane1);
  }
  // 1 to 32 bytes are left: the next sixteen, if more than sixteen are left,
  // and the last sixteen, which may overlap bytes already taken.
  if (size - i > 16) {
    lane0 = FoldedMultiply(Read64(data + i) ^ key[2], Read64(data + i + 8) ^ lane0);
  }
  lane1 = FoldedMultiply(Read64(data + size - 16) ^ key[3], Read64(data + size - 8) ^ lane1);
  return FoldedMultiply(lane0, lane1 ^ key[2]);
}

std::size_t BucketCount(std::size_t capacity) {
  std::size_t count = WidthCache::kRingBuckets;
  // At most an eighth full. A miss probes until an empty bucket and an
  // eviction moves back the rest of a probe run; short runs keep the exits
  // of both loops predictable, which measurably speeds up a miss.
  while (count < 8 * capacity) count *= 2;
  return count;
}

}  // namespace

WidthCache::HashKey WidthCache::RandomHashKey() {
  HashKey key{};
  util::FillUnpredictable(
      std::span(reinterpret_cast<unsigned char*>(key.words.data()), sizeof key.words));
  return key;
}

WidthCache::WidthCache(std::size_t capacity, const HashKey& hash_key) noexcept
    : hash_key_(hash_key) {
  if (capacity == 0 || capacity > kMaxCapacity) return;
  const std::size_t buckets = BucketCount(capacity);
  // Slots and the short texts beside them are written before they are read;
  // the bucket table and the long texts' pointers must start out zero.
  slots_.reset(static_cast<Slot*>(std::malloc(capacity * sizeof(Slot))));
  inline_texts_.reset(static_cast<InlineText*>(
      std::aligned_alloc(alignof(InlineText), capacity * sizeof(InlineText))));
  long_texts_.reset(static_cast<char**>(std::calloc(capacity, sizeof(char*))));
  buckets_.reset(static_cast<Bucket*>(std::calloc(buckets, sizeof(Bucket))));
  if (!slots_ || !inline_texts_ || !long_texts_ || !buckets_) {
    // A cache of no entries: widths are only measured more often.
    slots_.reset();
    inline_texts_.reset();
    long_texts_.reset();
    buckets_.reset();
    return;
  }
  capacity_ = capacity;
  bucket_mask_ = buckets - 1;
}

WidthCache::~WidthCache() {
  for (std::size_t slot = 0; slot < capacity_; ++slot) delete[] long_texts_[slot];
}

void WidthCache::Free::operator()(void* memory) const { std::free(memory); }

std::size_t WidthCache::SizeAndWide(const Key& key) {
  return key.text.size() * 2 + (key.wide_ambiguous ? 1 : 0);
}

std::size_t WidthCache::TextSize(std::uint32_t slot) const {
  return slots_[slot].size_and_wide / 2;
}

const char* WidthCache::TextOf(std::uint32_t slot) const {
  return TextSize(slot) <= kInlineBytes ? inline_texts_[slot].bytes : long_texts_[slot];
}

std::uint64_t WidthCache::Hash(const Key& key) const {
  return HashText(hash_key_, key.wide_ambiguous, key.text);
}

bool WidthCache::Matches(std::uint32_t slot, const Key& key, std::uint64_t hash) const {
  const Slot& s = slots_[slot];
  const std::size_t size = key.text.size();
  return s.hash == hash && s.size_and_wide == SizeAndWide(key) &&
         (size == 0 || std::memcmp(TextOf(slot), key.text.data(), size) == 0);
}

std::size_t WidthCache::RingBucket(std::size_t home, std::size_t step) const {
  return (home & ~kRingMask) | ((home + step) & kRingMask);
}

std::size_t WidthCache::Probe(const Key& key, std::uint64_t hash) const {
  const auto low = static_cast<std::uint32_t>(hash);
  const std::size_t home = low & bucket_mask_;
  for (std::size_t step = 0; step < kRingBuckets; ++step) {
    const std::size_t bucket = RingBucket(home, step);
    const Bucket& b = buckets_[bucket];
    if (b.empty()) return bucket;
    if (b.hash == low && Matches(b.slot(), key, hash)) return bucket;
  }
  return kNoRoom;
}

std::size_t WidthCache::BucketOf(std::uint32_t slot) const {
  const std::size_t home = static_cast<std::uint32_t>(slots_[slot].hash) & bucket_mask_;
  for (std::size_t step = 0;; ++step) {
    const std::size_t bucket = RingBucket(home, step);
    if (buckets_[bucket].slot_plus_one == slot + 1) return bucket;
  }
}

// Linear probing within the ring, without tombstones: later entries of the
// probe run move back into the gap when their home bucket allows it. An
// entry never leaves its home's ring, so distances are taken around it.
std::size_t WidthCache::EraseBucket(std::size_t bucket) {
  std::size_t gap = bucket;
  for (std::size_t step = 1; step < kRingBuckets; ++step) {
    const std::size_t next = RingBucket(bucket, step);
    if (buckets_[next].empty()) break;
    const std::size_t home = buckets_[next].hash & bucket_mask_;
    if (((next - home) & kRingMask) >= ((next - gap) & kRingMask)) {
      buckets_[gap] = buckets_[next];
      gap = next;
    }
  }
  buckets_[gap] = Bucket{0, 0};
  return gap;
}

void WidthCache::Unlink(std::uint32_t slot) {
  Slot& s = slots_[slot];
  if (s.newer != kNone)
    slots_[s.newer].older = s.older;
  else
    newest_ = s.older;
  if (s.older != kNone)
    slots_[s.older].newer = s.newer;
  else
    oldest_ = s.newer;
  s.newer = s.older = kNone;
}

void WidthCache::PushNewest(std::uint32_t slot) {
  Slot& s = slots_[slot];
  s.newer = kNone;
  s.older = newest_;
  if (newest_ != kNone) slots_[newest_].newer = slot;
  newest_ = slot;
  if (oldest_ == kNone) oldest_ = slot;
}

std::optional<std::size_t> WidthCache::Find(const Key& key) {
  if (capacity_ == 0) return std::nullopt;
  const std::uint64_t hash = Hash(key);
  std::lock_guard<std::mutex> lock(mutex_);
  return TouchLocked(Probe(key, hash));
}

void WidthCache::Insert(const Key& key, std::size_t width) {
  if (capacity_ == 0) return;
  const std::uint64_t hash = Hash(key);
  std::lock_guard<std::mutex> lock(mutex_);
  const std::size_t bucket = Probe(key, hash);
  if (bucket == kNoRoom || buckets_[bucket].empty()) StoreLocked(key, hash, bucket, width);
}

std::optional<std::size_t> WidthCache::TouchLocked(std::size_t bucket) {
  if (bucket == kNoRoom || buckets_[bucket].empty()) return std::nullopt;
  const std::uint32_t slot = buckets_[bucket].slot();
  if (slot != newest_) {
    Unlink(slot);
    PushNewest(slot);
  }
  return slots_[slot].width;
}

void WidthCache::CopyText(std::uint32_t slot, std::string_view text, char* new_block) {
  const std::size_t size = text.size();
  char* stored = inline_texts_[slot].bytes;
  if (size > kInlineBytes) {
    char*& block = long_texts_[slot];
    if (new_block != nullptr) {
      delete[] block;
      block = new_block;
    }
    stored = block;
  }
  if (size != 0) std::memcpy(stored, text.data(), size);
}

void WidthCache::StoreLocked(const Key& key, std::uint64_t hash, std::size_t bucket,
                             std::size_t width) {
  if (bucket == kNoRoom) return;
  const bool grows = size_ < capacity_;
  std::uint32_t slot = grows ? static_cast<std::uint32_t>(size_) : oldest_;
  // A heap block holds at least the bytes of the text last stored in it. A
  // new one is had before anything changes, so that without memory for it
  // the cache stays as it was and the width is simply not kept.
  char* new_block = nullptr;
  const std::size_t size = key.text.size();
  if (size > kInlineBytes && (grows || long_texts_[slot] == nullptr || TextSize(slot) < size)) {
    new_block = new (std::nothrow) char[size];
    if (new_block == nullptr) return;
  }
  if (grows) {
    // Within the capacity had at construction: nothing is allocated.
    ++size_;
  } else {
    // Erasing leaves `bucket` empty and empties one other bucket; when that
    // one lies on the key's probe path, before `bucket`, the key goes there.
    const std::size_t gap = EraseBucket(BucketOf(slot));
    const std::size_t home = static_cast<std::uint32_t>(hash) & bucket_mask_;
    const bool same_ring = (gap & ~kRingMask) == (home & ~kRingMask);
    if (same_ring && ((gap - home) & kRingMask) < ((bucket - home) & kRingMask)) bucket = gap;
    Unlink(slot);
  }
  CopyText(slot, key.text, new_block);
  Slot& s = slots_[slot];
  s.hash = hash;
  s.width = width;
  s.size_and_wide = SizeAndWide(key);
  PushNewest(slot);
  buckets_[bucket] = Bucket{slot + 1, static_cast<std::uint32_t>(hash)};
}

void WidthCache::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  // An empty cache's table is still all zero, and start-up empties an empty
  // cache: its pages stay untouched.
  if (size_ == 0) return;
  std::memset(buckets_.get(), 0, (bucket_mask_ + 1) * sizeof(Bucket));
  for (std::size_t slot = 0; slot < size_; ++slot) {
    delete[] long_texts_[slot];
    long_texts_[slot] = nullptr;
  }
  size_ = 0;
  newest_ = oldest_ = kNone;
}

std::size_t WidthCache::Size() {
  std::lock_guard<std::mutex> lock(mutex_);
  return size_;
}

}  // namespace tessaline::width
