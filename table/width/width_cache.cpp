#include "table/width/width_cache.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace tessaline::width {
namespace {

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;

// MurmurHash3's 64-bit finalizer: spreads every input bit over the result.
std::uint64_t Mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDu;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53u;
  h ^= h >> 33;
  return h;
}

std::uint64_t Step(std::uint64_t h, const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return (h ^ word) * kMultiplier;
}

// Eight bytes per multiplication, in two independent lanes from sixteen
// bytes on, so that the multiplications overlap. Each step, and the folding
// of the lanes, is a bijection of either lane. Not hardened against chosen
// collisions; the cache is bounded, so a bad case costs time, never memory.
std::uint64_t HashText(bool wide_ambiguous, std::string_view text) {
  const std::size_t size = text.size();
  const char* data = text.data();
  std::uint64_t h = std::uint64_t{size} * 2 + (wide_ambiguous ? 1 : 0);
  std::size_t i = 0;
  if (size >= 16) {
    std::uint64_t other = kMultiplier;
    for (; i + 16 <= size; i += 16) {
      h = Step(h, data + i);
      other = Step(other, data + i + 8);
    }
    h = (h ^ other) * kMultiplier;
  }
  if (i + 8 <= size) {
    h = Step(h, data + i);
    i += 8;
  }
  if (i < size) {
    // The last eight bytes, overlapping bytes already taken when the text is
    // long enough; the length in the seed keeps such texts apart.
    std::uint64_t tail = 0;
    if (size >= 8) {
      std::memcpy(&tail, data + size - 8, sizeof tail);
    } else {
      for (; i < size; ++i) tail = (tail << 8) | static_cast<unsigned char>(data[i]);
    }
    h = (h ^ tail) * kMultiplier;
  }
  return Mix(h);
}

std::size_t BucketCount(std::size_t capacity) {
  if (capacity > WidthCache::kMaxCapacity) {
    throw std::length_error("WidthCache capacity above kMaxCapacity");
  }
  std::size_t count = 2;
  // At most an eighth full. A miss probes until an empty bucket and an
  // eviction moves back the rest of a probe run; short runs keep the exits
  // of both loops predictable, which measurably speeds up a miss.
  while (count < 8 * capacity) count *= 2;
  return count;
}

template <typename T>
T* AllocateZeroed(std::size_t count) {
  void* memory = std::calloc(count, sizeof(T));
  if (memory == nullptr) throw std::bad_alloc();
  return static_cast<T*>(memory);
}

}  // namespace

WidthCache::Key::Key(bool wide, std::string_view bytes)
    : wide_ambiguous(wide), text(bytes), hash(HashText(wide, bytes)) {}

WidthCache::WidthCache(std::size_t capacity)
    : capacity_(capacity),
      bucket_mask_(BucketCount(capacity) - 1),
      buckets_(AllocateZeroed<Bucket>(bucket_mask_ + 1)) {
  slots_.reserve(capacity);
  inline_texts_.reserve(capacity);
  long_texts_.reserve(capacity);
}

void WidthCache::FreeBuckets::operator()(Bucket* buckets) const { std::free(buckets); }

std::size_t WidthCache::SizeAndWide(const Key& key) {
  return key.text.size() * 2 + (key.wide_ambiguous ? 1 : 0);
}

std::size_t WidthCache::TextSize(std::uint32_t slot) const {
  return slots_[slot].size_and_wide / 2;
}

const char* WidthCache::TextOf(std::uint32_t slot) const {
  return TextSize(slot) <= kInlineBytes ? inline_texts_[slot].bytes : long_texts_[slot].get();
}

bool WidthCache::Matches(std::uint32_t slot, const Key& key) const {
  const Slot& s = slots_[slot];
  const std::size_t size = key.text.size();
  return s.hash == key.hash && s.size_and_wide == SizeAndWide(key) &&
         (size == 0 || std::memcmp(TextOf(slot), key.text.data(), size) == 0);
}

std::size_t WidthCache::Probe(const Key& key) const {
  const auto low = static_cast<std::uint32_t>(key.hash);
  std::size_t bucket = low & bucket_mask_;
  for (;; bucket = (bucket + 1) & bucket_mask_) {
    const Bucket& b = buckets_[bucket];
    if (b.empty()) return bucket;
    if (b.hash == low && Matches(b.slot(), key)) return bucket;
  }
}

std::size_t WidthCache::BucketOf(std::uint32_t slot) const {
  std::size_t bucket = static_cast<std::uint32_t>(slots_[slot].hash) & bucket_mask_;
  while (buckets_[bucket].slot_plus_one != slot + 1) bucket = (bucket + 1) & bucket_mask_;
  return bucket;
}

// Linear probing without tombstones: later entries of the probe run move
// back into the gap when their home bucket allows it.
std::size_t WidthCache::EraseBucket(std::size_t bucket) {
  std::size_t gap = bucket;
  for (std::size_t next = (gap + 1) & bucket_mask_; !buckets_[next].empty();
       next = (next + 1) & bucket_mask_) {
    const std::size_t home = buckets_[next].hash & bucket_mask_;
    if (((next - home) & bucket_mask_) >= ((next - gap) & bucket_mask_)) {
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
  std::lock_guard<std::mutex> lock(mutex_);
  return TouchLocked(Probe(key));
}

void WidthCache::Insert(const Key& key, std::size_t width) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::size_t bucket = Probe(key);
  if (buckets_[bucket].empty()) StoreLocked(key, bucket, width);
}

std::optional<std::size_t> WidthCache::TouchLocked(std::size_t bucket) {
  if (buckets_[bucket].empty()) return std::nullopt;
  const std::uint32_t slot = buckets_[bucket].slot();
  if (slot != newest_) {
    Unlink(slot);
    PushNewest(slot);
  }
  return slots_[slot].width;
}

void WidthCache::CopyText(std::uint32_t slot, std::string_view text,
                          std::unique_ptr<char[]> new_block) {
  const std::size_t size = text.size();
  char* stored = inline_texts_[slot].bytes;
  if (size > kInlineBytes) {
    std::unique_ptr<char[]>& block = long_texts_[slot];
    if (new_block) block = std::move(new_block);
    stored = block.get();
  }
  if (size != 0) std::memcpy(stored, text.data(), size);
}

void WidthCache::StoreLocked(const Key& key, std::size_t bucket, std::size_t width) {
  if (capacity_ == 0) return;
  const bool grows = slots_.size() < capacity_;
  std::uint32_t slot = grows ? static_cast<std::uint32_t>(slots_.size()) : oldest_;
  // A heap block holds at least the bytes of the text last stored in it. A
  // new one is had before anything changes, so that without memory for it
  // the cache stays as it was and the width is simply not kept.
  std::unique_ptr<char[]> new_block;
  const std::size_t size = key.text.size();
  if (size > kInlineBytes && (grows || !long_texts_[slot] || TextSize(slot) < size)) {
    new_block.reset(new (std::nothrow) char[size]);
    if (!new_block) return;
  }
  if (grows) {
    // Within the capacity reserved at construction: nothing is allocated.
    slots_.emplace_back();
    inline_texts_.emplace_back();
    long_texts_.emplace_back();
  } else {
    // Erasing leaves `bucket` empty and empties one other bucket; when that
    // one lies on the key's probe path, before `bucket`, the key goes there.
    const std::size_t gap = EraseBucket(BucketOf(slot));
    const std::size_t home = static_cast<std::uint32_t>(key.hash) & bucket_mask_;
    if (((gap - home) & bucket_mask_) < ((bucket - home) & bucket_mask_)) bucket = gap;
    Unlink(slot);
  }
  CopyText(slot, key.text, std::move(new_block));
  Slot& s = slots_[slot];
  s.hash = key.hash;
  s.width = width;
  s.size_and_wide = SizeAndWide(key);
  PushNewest(slot);
  buckets_[bucket] = Bucket{slot + 1, static_cast<std::uint32_t>(key.hash)};
}

void WidthCache::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  // An empty cache's table is still all zero, and start-up empties an empty
  // cache: its pages stay untouched.
  if (!slots_.empty()) std::memset(buckets_.get(), 0, (bucket_mask_ + 1) * sizeof(Bucket));
  slots_.clear();
  inline_texts_.clear();
  long_texts_.clear();
  newest_ = oldest_ = kNone;
}

std::size_t WidthCache::Size() {
  std::lock_guard<std::mutex> lock(mutex_);
  return slots_.size();
}

}  // namespace tessaline::width
