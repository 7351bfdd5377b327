#ifndef TESSALINE_UTIL_INTEGER_H_
#define TESSALINE_UTIL_INTEGER_H_

#include <cstdint>
#include <limits>
#include <string_view>

namespace tessaline::util {

// What ParseDecimal made of a text.
struct ParsedDecimal {
  enum class Outcome {
    kValue,       // `value` holds the number
    kMalformed,   // not an optional sign followed by one or more digits
    kAboveRange,  // a well-formed number above `highest`
    kBelowRange,  // a well-formed number below `lowest`
  };
  Outcome outcome = Outcome::kMalformed;
  std::int64_t value = 0;

  bool ok() const { return outcome == Outcome::kValue; }
};

// Reads `text` as a decimal integer: an optional "+" or "-", then one or more
// ASCII digits, and nothing else (no blanks, no base prefix). A number of any
// length is judged against [lowest, highest] without overflow, so a run of
// digits far beyond 64 bits is kAboveRange, not a wrapped value.
ParsedDecimal ParseDecimal(std::string_view text,
                           std::int64_t lowest = std::numeric_limits<std::int64_t>::min(),
                           std::int64_t highest = std::numeric_limits<std::int64_t>::max());

}  // namespace tessaline::util

#endif  // TESSALINE_UTIL_INTEGER_H_
