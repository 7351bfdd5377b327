#ifndef TESSALINE_TABLE_WIDTH_TESTING_WIDTH_TESTING_H_
#define TESSALINE_TABLE_WIDTH_TESTING_WIDTH_TESTING_H_

// The width library's test support, for its tests, the table's tests,
// benchmarks and fuzz targets; no part of the program. What a test must see
// or fix of the library's private state goes through WidthTestAccess, a
// friend of the classes that keep that state, and nothing else does.

#include <cstddef>
#include <cstdint>

#include "table/width/width_cache.h"

namespace tessaline::width {

class WidthTestAccess {
 public:
  // Fixes what TabColumns returns (0: undecided, so that the next call
  // decides again).
  static void SetTabColumns(int columns);

  // The hash `cache` gives `key`: for tests that build keys whose hashes
  // collide.
  static std::uint64_t Hash(const WidthCache& cache, const WidthCache::Key& key);

  // The buckets a lookup of `key` in `cache` would look at now: from the
  // key's home bucket to where the cache's own probe stops (the key, the
  // empty bucket it would take), or the whole ring when it has no room. For
  // tests that count the cache's work. `cache` holds at least one entry's
  // room (Capacity() > 0).
  static std::size_t BucketsLookedAt(const WidthCache& cache, const WidthCache::Key& key);
};

// Fixes the value TabColumns returns (0: undecided, so the next call decides
// again). WidthCache may still hold widths measured with the old value, so
// tests follow it with ApplyWidthSettings (text_width.h).
inline void SetTabColumnsForTesting(int columns) { WidthTestAccess::SetTabColumns(columns); }

}  // namespace tessaline::width

#endif  // TESSALINE_TABLE_WIDTH_TESTING_WIDTH_TESTING_H_
