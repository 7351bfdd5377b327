/*
 * Holds ParseDecimal, the saturating arithmetic and EndsInDecimal to their results at the edges of
 * their ranges. The parser runs over tables of texts, and a failure message names the text
 * concerned. The other functions are constexpr and checked by static_assert, so a wrong result
 * there stops the build instead of failing a run.
 */
#include "util/integer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace tessaline::util {
namespace {

using Outcome = ParsedDecimal::Outcome;
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

TEST(ParseDecimalTest, ReadsASignAndDigitsOnly) {
  struct Case {
    std::string text;
    Outcome outcome;
    std::int64_t value;
  };
  // The magnitude of kMin is 2^63, one more than kMax, so 9223372036854775808 is a value with a
  // minus and above the range without. Outcomes other than kValue come with a value of 0.
  const Case cases[] = {
      {"0", Outcome::kValue, 0},
      {"42", Outcome::kValue, 42},
      {"+7", Outcome::kValue, 7},
      {"-7", Outcome::kValue, -7},
      {"-0", Outcome::kValue, 0},
      {"007", Outcome::kValue, 7},
      {"9223372036854775807", Outcome::kValue, kMax},
      {"-9223372036854775808", Outcome::kValue, kMin},
      {"9223372036854775808", Outcome::kAboveRange, 0},
      {"-9223372036854775809", Outcome::kBelowRange, 0},
      {"99999999999999999999999999999999", Outcome::kAboveRange, 0},
      {"-99999999999999999999999999999999", Outcome::kBelowRange, 0},
      {"", Outcome::kMalformed, 0},
      {"+", Outcome::kMalformed, 0},
      {"-", Outcome::kMalformed, 0},
      {" 4", Outcome::kMalformed, 0},
      {"4 ", Outcome::kMalformed, 0},
      {"4x", Outcome::kMalformed, 0},
      {"1.5", Outcome::kMalformed, 0},
      {"1e3", Outcome::kMalformed, 0},
      {"0x10", Outcome::kMalformed, 0},
      {"--1", Outcome::kMalformed, 0},
      {"+-1", Outcome::kMalformed, 0},
      {"\xEF\xBC\x91", Outcome::kMalformed, 0},  // FULLWIDTH DIGIT ONE
  };
  for (const Case& c : cases) {
    const ParsedDecimal parsed = ParseDecimal(c.text);
    EXPECT_EQ(parsed.outcome, c.outcome) << '"' << c.text << '"';
    EXPECT_EQ(parsed.value, c.value) << '"' << c.text << '"';
  }
}

TEST(ParseDecimalTest, JudgesTheGivenRange) {
  struct Case {
    std::string text;
    std::int64_t lowest;
    std::int64_t highest;
    Outcome outcome;
  };
  // Held in 64 bits, so a text one past a 32-bit bound still fits the result type and is refused
  // by the given range alone.
  constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
  // Where the range lies on one side of zero, the parser's magnitude limit for the other sign is
  // 0: "-3" against a lowest of 1 goes beyond it at its first digit. "0" and "-0" stay within that
  // limit and are judged by the last comparisons with the bounds.
  const Case cases[] = {
      {"2147483647", kInt32Min, kInt32Max, Outcome::kValue},
      {"2147483648", kInt32Min, kInt32Max, Outcome::kAboveRange},
      {"-2147483648", kInt32Min, kInt32Max, Outcome::kValue},
      {"-2147483649", kInt32Min, kInt32Max, Outcome::kBelowRange},
      {"1", 1, kInt32Max, Outcome::kValue},
      {"0", 1, kInt32Max, Outcome::kBelowRange},
      {"-0", 1, kInt32Max, Outcome::kBelowRange},
      {"-3", 1, kInt32Max, Outcome::kBelowRange},
      {"-99999999999999999999", 1, kInt32Max, Outcome::kBelowRange},
      {"0", -10, -5, Outcome::kAboveRange},
      {"3", -10, -5, Outcome::kAboveRange},
      {"-5", -10, -5, Outcome::kValue},
      {"-11", -10, -5, Outcome::kBelowRange},
      {"x", 1, 2, Outcome::kMalformed},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseDecimal(c.text, c.lowest, c.highest).outcome, c.outcome)
        << '"' << c.text << "\" in [" << c.lowest << ", " << c.highest << ']';
  }
  // The table compares outcomes only; this checks the number too, at a negative bound.
  const ParsedDecimal parsed = ParseDecimal("-2147483648", kInt32Min, kInt32Max);
  EXPECT_EQ(parsed.value, kInt32Min);
}

TEST(SaturatingTest, StopsAtTheLargestValue) {
  constexpr std::uint32_t kMost32 = std::numeric_limits<std::uint32_t>::max();
  constexpr std::uint64_t kMost64 = std::numeric_limits<std::uint64_t>::max();
  static_assert(SaturatingAdd<std::uint32_t>(1, 2) == 3);
  static_assert(SaturatingAdd<std::uint32_t>(kMost32 - 1, 1) == kMost32);
  // One more than the sum above: plain 32-bit addition would wrap to 0.
  static_assert(SaturatingAdd<std::uint32_t>(kMost32 - 1, 2) == kMost32);
  static_assert(SaturatingAdd<std::uint64_t>(kMost64, kMost64) == kMost64);
  static_assert(SaturatingMultiply<std::uint32_t>(65535, 65537) == kMost32);  // 2^32 - 1 exactly
  // The product is 2^32, which would wrap to 0.
  static_assert(SaturatingMultiply<std::uint32_t>(65536, 65536) == kMost32);
  // A second factor of 0 has to be handled before the limit is divided by it.
  static_assert(SaturatingMultiply<std::uint32_t>(kMost32, 0) == 0);
  static_assert(SaturatingMultiply<std::uint32_t>(0, kMost32) == 0);
  static_assert(SaturatingMultiply<std::uint64_t>(std::uint64_t{1} << 32, std::uint64_t{1} << 32) ==
                kMost64);
}

// Digits are matched from the last to the first: for 64, the 4, then the 6, then the blank.
TEST(EndsInDecimalTest, TheWholeNumberAfterABlankThenTheUnit) {
  static_assert(EndsInDecimal("larger than 64 MiB", 64, " MiB"));
  static_assert(EndsInDecimal("more than 100000 quotations", 100'000, " quotations"));
  // Zero still needs its one digit, and an empty unit matches the end of any text.
  static_assert(EndsInDecimal("count 0", 0, ""));
  static_assert(!EndsInDecimal("larger than 64 MiB", 65, " MiB"));
  static_assert(!EndsInDecimal("larger than 164 MiB", 64, " MiB"));  // digits in front
  // The 4 matches, but a 6 stands where the blank must be.
  static_assert(!EndsInDecimal("larger than 64 MiB", 4, " MiB"));
  static_assert(!EndsInDecimal("larger than 64 KiB", 64, " MiB"));
  static_assert(!EndsInDecimal("64 MiB", 64, " MiB"));  // no blank before the number
  // Without the unit nothing is left, so even 0 finds no digit.
  static_assert(!EndsInDecimal(" MiB", 0, " MiB"));
}

}  // namespace
}  // namespace tessaline::util
