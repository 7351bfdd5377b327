#ifndef TESSALINE_QUOTE_CEILINGS_H_
#define TESSALINE_QUOTE_CEILINGS_H_

// The ceilings on one answer of the service, each with the error that names
// it. No real answer comes near them (about 10 KB and 27 quotations; a stress
// answer of 100,000 records is 32 MB); they keep a hostile answer, a gzip bomb
// above all, from taking more memory than a small host has.

#include <cstddef>
#include <string_view>

#include "util/integer.h"

namespace tessaline::quote {

inline constexpr std::size_t kMiB = std::size_t{1} << 20;

// The body, counted after decompression (quote/body_reader.h).
inline constexpr std::size_t kMaxBodyBytes = 64 * kMiB;
inline constexpr std::string_view kBodyTooLarge = "the answer's body is larger than 64 MiB";

// The decoded texts of one answer, the message and every text of "data", in
// all (quote/decode.h). Only a text whose bytes are not UTF-8 decodes longer
// than its place in the body (each such byte to the three of U+FFFD), so an
// answer within the body ceiling fails this only when it is made of such
// bytes; the decoded texts stay within the size of the largest body.
inline constexpr std::size_t kMaxTextBytes = kMaxBodyBytes;
inline constexpr std::string_view kTextsTooLarge = "the answer's texts are larger than 64 MiB";

// The quotations of one "data" list (quote/decode.h). Every record costs a
// fixed size however little of the body it takes; this keeps the records of
// the largest answer within half the body ceiling.
inline constexpr std::size_t kMaxQuotations = 100'000;
inline constexpr std::string_view kTooManyQuotations =
    "the answer holds more than 100000 quotations";

// The texts are the program's own and keep their wording; a ceiling changed
// without its text fails the build.
static_assert(kMaxBodyBytes % kMiB == 0 &&
              util::EndsInDecimal(kBodyTooLarge, kMaxBodyBytes / kMiB, " MiB"));
static_assert(kMaxTextBytes % kMiB == 0 &&
              util::EndsInDecimal(kTextsTooLarge, kMaxTextBytes / kMiB, " MiB"));
static_assert(util::EndsInDecimal(kTooManyQuotations, kMaxQuotations, " quotations"));

}  // namespace tessaline::quote

#endif  // TESSALINE_QUOTE_CEILINGS_H_
