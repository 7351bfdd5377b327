#ifndef TESSALINE_UTIL_CODE_POINT_RANGES_H_
#define TESSALINE_UTIL_CODE_POINT_RANGES_H_

#include <algorithm>
#include <cstddef>

namespace tessaline::util {

// An inclusive range of code points, as the generated tables list them.
struct CodePointRange {
  char32_t first;
  char32_t last;
};

// The range that holds `cp` among `count` sorted, disjoint, inclusive ranges
// (any type with char32_t members `first` and `last`, as the generated Unicode
// tables have); null when none does. A binary search: the tables hold
// hundreds of ranges.
template <typename Range>
const Range* FindCodePointRange(const Range* ranges, std::size_t count, char32_t cp) {
  const Range* end = ranges + count;
  const Range* range =  // the first range that ends at or after cp
      std::lower_bound(ranges, end, cp, [](const Range& r, char32_t c) { return r.last < c; });
  return range != end && range->first <= cp ? range : nullptr;
}

}  // namespace tessaline::util

#endif  // TESSALINE_UTIL_CODE_POINT_RANGES_H_
