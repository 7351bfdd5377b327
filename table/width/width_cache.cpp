#include "table/width/width_cache.h"

#include <cstring>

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

// Texts at least this long are hashed in four lanes.
constexpr std::size_t kLaneThreshold = 128;

// Eight bytes per multiplication, in four independent lanes for long texts
// so that the multiplications overlap. Each step is a bijection of the lane,
// so texts of one length that differ in a single word never collide. Not
// hardened against chosen collisions; the cache is bounded, so a bad case
// costs time, never memory.
std::uint64_t HashText(bool wide_ambiguous, std::string_view text) {
  const auto step = [](std::uint64_t h, const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return (h ^ word) * kMultiplier;
  };
  const std::size_t size = text.size();
  const char* data = text.data();
  std::uint64_t h = std::uint64_t{size} * 2 + (wide_ambiguous ? 1 : 0);
  std::size_t i = 0;
  if (size >= kLaneThreshold) {
    std::uint64_t lanes[4] = {h, 1, 2, 3};
    for (; i + 32 <= size; i += 32) {
      for (std::size_t lane = 0; lane < 4; ++lane) {
        lanes[lane] = step(lanes[lane], data + i + 8 * lane);
      }
    }
    h = lanes[0] ^ Mix(lanes[1]) ^ Mix(lanes[2] ^ Mix(lanes[3]));
  }
  for (; i + 8 <= size; i += 8) h = step(h, data + i);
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
  std::size_t count = 2;
  // At most a quarter full: short probe runs for the misses, which probe
  // until an empty bucket.
  while (count < 4 * capacity) count *= 2;
  return count;
}

}  // namespace

WidthCache::Key::Key(bool wide, std::string_view bytes)
    : wide_ambiguous(wide), text(bytes), hash(HashText(wide, bytes)) {}

WidthCache::WidthCache(std::size_t capacity)
    : capacity_(capacity), buckets_(BucketCount(capacity)) {
  slots_.reserve(capacity);
  texts_.reserve(capacity);
}

bool WidthCache::Matches(std::uint32_t slot, const Key& key) const {
  const Slot& s = slots_[slot];
  return s.hash == key.hash && s.wide_ambiguous == key.wide_ambiguous && texts_[slot] == key.text;
}

std::size_t WidthCache::Probe(const Key& key) const {
  const std::size_t mask = buckets_.size() - 1;
  const auto low = static_cast<std::uint32_t>(key.hash);
  std::size_t bucket = low & mask;
  for (;; bucket = (bucket + 1) & mask) {
    const Bucket& b = buckets_[bucket];
    if (b.slot == kNone) return bucket;
    if (b.hash == low && Matches(b.slot, key)) return bucket;
  }
}

std::size_t WidthCache::BucketOf(std::uint32_t slot) const {
  const std::size_t mask = buckets_.size() - 1;
  std::size_t bucket = static_cast<std::uint32_t>(slots_[slot].hash) & mask;
  while (buckets_[bucket].slot != slot) bucket = (bucket + 1) & mask;
  return bucket;
}

// Linear probing without tombstones: later entries of the probe run move
// back into the gap when their home bucket allows it.
std::size_t WidthCache::EraseBucket(std::size_t bucket) {
  const std::size_t mask = buckets_.size() - 1;
  std::size_t gap = bucket;
  for (std::size_t next = (gap + 1) & mask; buckets_[next].slot != kNone;
       next = (next + 1) & mask) {
    const std::size_t home = buckets_[next].hash & mask;
    if (((next - home) & mask) >= ((next - gap) & mask)) {
      buckets_[gap] = buckets_[next];
      gap = next;
    }
  }
  buckets_[gap] = Bucket();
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
  if (buckets_[bucket].slot == kNone) StoreLocked(key, bucket, width);
}

std::optional<std::size_t> WidthCache::TouchLocked(std::size_t bucket) {
  const std::uint32_t slot = buckets_[bucket].slot;
  if (slot == kNone) return std::nullopt;
  if (slot != newest_) {
    Unlink(slot);
    PushNewest(slot);
  }
  return slots_[slot].width;
}

void WidthCache::StoreLocked(const Key& key, std::size_t bucket, std::size_t width) {
  if (capacity_ == 0) return;
  std::uint32_t slot;
  if (slots_.size() < capacity_) {
    slot = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
    texts_.emplace_back();
  } else {
    slot = oldest_;
    // Erasing leaves `bucket` empty and empties one other bucket; when that
    // one lies on the key's probe path, before `bucket`, the key goes there.
    const std::size_t gap = EraseBucket(BucketOf(slot));
    const std::size_t mask = buckets_.size() - 1;
    const std::size_t home = static_cast<std::uint32_t>(key.hash) & mask;
    if (((gap - home) & mask) < ((bucket - home) & mask)) bucket = gap;
    Unlink(slot);
  }
  Slot& s = slots_[slot];
  // Same length as the dropped text, the usual case: no reallocation, no
  // general replace.
  std::string& stored = texts_[slot];
  stored.resize(key.text.size());
  if (!key.text.empty()) std::memcpy(stored.data(), key.text.data(), key.text.size());
  s.hash = key.hash;
  s.width = width;
  s.wide_ambiguous = key.wide_ambiguous;
  PushNewest(slot);
  buckets_[bucket] = Bucket{slot, static_cast<std::uint32_t>(key.hash)};
}

void WidthCache::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  slots_.clear();
  texts_.clear();
  buckets_.assign(buckets_.size(), Bucket());
  newest_ = oldest_ = kNone;
}

std::size_t WidthCache::Size() {
  std::lock_guard<std::mutex> lock(mutex_);
  return slots_.size();
}

}  // namespace tessaline::width
