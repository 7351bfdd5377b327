#ifndef TESSALINE_UTIL_INTEGER_H_
#define TESSALINE_UTIL_INTEGER_H_

#include <concepts>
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

// Sums and products of unsigned counts (bytes, columns, lines) that stop at
// the type's largest value instead of wrapping, so that an impossible size
// stays impossible. Callers with operands of two types name the type:
// SaturatingAdd<std::uint64_t>(bytes, size).
template <std::unsigned_integral T>
constexpr T SaturatingAdd(T a, T b) {
  return a > std::numeric_limits<T>::max() - b ? std::numeric_limits<T>::max() : a + b;
}
template <std::unsigned_integral T>
constexpr T SaturatingMultiply(T a, T b) {
  return b != 0 && a > std::numeric_limits<T>::max() / b ? std::numeric_limits<T>::max() : a * b;
}

// Whether `text` ends in `value`, written in decimal after a blank, followed
// by `unit`: EndsInDecimal("larger than 64 MiB", 64, " MiB"). For the
// static_asserts that keep a message naming a limit and the limit's constant
// from drifting apart.
constexpr bool EndsInDecimal(std::string_view text, std::uint64_t value, std::string_view unit) {
  if (!text.ends_with(unit)) return false;
  text.remove_suffix(unit.size());
  do {
    if (text.empty() || text.back() != static_cast<char>('0' + value % 10)) return false;
    text.remove_suffix(1);
    value /= 10;
  } while (value > 0);
  return text.ends_with(' ');
}

}  // namespace tessaline::util

#endif  // TESSALINE_UTIL_INTEGER_H_
