#include "table/width/testing/width_testing.h"

#include "table/width/tab_decision.h"

namespace tessaline::width {

void WidthTestAccess::SetTabColumns(int columns) { TabColumnsMemo::Set(columns); }

std::uint64_t WidthTestAccess::Hash(const WidthCache& cache, const WidthCache::Key& key) {
  return cache.Hash(key);
}

std::size_t WidthTestAccess::BucketsLookedAt(const WidthCache& cache, const WidthCache::Key& key) {
  const std::uint64_t hash = cache.Hash(key);
  const std::size_t bucket = cache.Probe(key, hash);
  if (bucket == WidthCache::kNoRoom) return WidthCache::kRingBuckets;
  const std::size_t home = static_cast<std::uint32_t>(hash) & cache.bucket_mask_;
  // Within the home's ring the probe wraps around the ring; a bucket beyond
  // it was reached by walking on along the table.
  const bool in_ring = (bucket & ~WidthCache::kRingMask) == (home & ~WidthCache::kRingMask);
  return ((bucket - home) & (in_ring ? WidthCache::kRingMask : cache.bucket_mask_)) + 1;
}

}  // namespace tessaline::width
