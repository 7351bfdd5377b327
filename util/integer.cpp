#include "util/integer.h"

#include <cassert>

namespace tessaline::util {

ParsedDecimal ParseDecimal(std::string_view text, std::int64_t lowest, std::int64_t highest) {
  assert(lowest <= highest);
  using Outcome = ParsedDecimal::Outcome;
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return {Outcome::kMalformed, 0};
  // The magnitude is gathered unsigned and stops growing past the largest
  // one that the bound on its side allows: the digits after that are only
  // checked, so any length is judged without overflow.
  const std::uint64_t limit = negative ? (lowest < 0 ? 0 - static_cast<std::uint64_t>(lowest) : 0)
                                       : (highest > 0 ? static_cast<std::uint64_t>(highest) : 0);
  std::uint64_t magnitude = 0;
  bool beyond = false;
  for (const char c : text) {
    if (c < '0' || c > '9') return {Outcome::kMalformed, 0};
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (beyond || magnitude > limit / 10 || (magnitude == limit / 10 && digit > limit % 10)) {
      beyond = true;
    } else {
      magnitude = magnitude * 10 + digit;
    }
  }
  if (beyond) return {negative ? Outcome::kBelowRange : Outcome::kAboveRange, 0};
  // Within `limit`, the magnitude fits the signed type on its side.
  const std::int64_t value = !negative        ? static_cast<std::int64_t>(magnitude)
                             : magnitude == 0 ? 0
                                              : -static_cast<std::int64_t>(magnitude - 1) - 1;
  if (value < lowest) return {Outcome::kBelowRange, 0};
  if (value > highest) return {Outcome::kAboveRange, 0};
  return {Outcome::kValue, value};
}

}  // namespace tessaline::util
