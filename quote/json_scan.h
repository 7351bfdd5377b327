#ifndef TESSALINE_QUOTE_JSON_SCAN_H_
#define TESSALINE_QUOTE_JSON_SCAN_H_

#include <string>
#include <string_view>
#include <vector>

#include "quote/result.h"

namespace tessaline::quote {

// A body that is one syntactically valid JSON value, prepared for a strict
// JSON library: inside strings every byte that is not part of valid UTF-8 has
// become U+FFFD, every unpaired surrogate escape has become "\uFFFD", and every
// number the library might not hold (one with an exponent, or with more than
// 300 digits before any decimal point) is replaced by the stand-in 0; other
// numbers stay as written. A body that needs none of these changes is not
// copied: `text` stays empty and `Text` gives the body itself. Where each
// original number starts in the body is kept, in document order (offsets
// rather than copies keep a body of many numbers from growing several times
// over in memory).
struct ScannedJson {
  bool rewritten = false;  // whether `text` holds the prepared body
  std::string text;
  std::vector<std::size_t> number_starts;
  // When the body is an object: the element count of each array that is the
  // value of one of its keys, in document order (a decoder can size its list
  // from it).
  std::vector<std::size_t> envelope_array_lengths;

  // The prepared body; `body` must be the body that was scanned.
  std::string_view Text(std::string_view body) const { return rewritten ? std::string_view(text) : body; }
};

// The number literal that starts at `start` of a body that ScanJson accepted.
std::string_view NumberLiteralAt(std::string_view body, std::size_t start);

// Checks the whole body before anything is decoded, so a syntax error anywhere
// wins over every other error. Errors, complete texts:
//   "unexpected end of JSON input"        empty or blank body, or cut short
//   "invalid character C WHERE"           C is the offending character in single
//       quotes: printable ASCII as is ('<'), a quote or backslash escaped ('\''
//       and '\\'), control characters as '\n', '\t', ... or '\x01', a valid
//       multi-byte character whole ('中'), a stray byte as '\xff'. WHERE is one of
//       "looking for beginning of value", "looking for beginning of object key
//       string", "after object key", "after object key:value pair", "after array
//       element", "after top-level value", "in string literal", "in string escape
//       code", "in \u hexadecimal character escape", "in numeric literal",
//       "after decimal point in numeric literal", "in exponent of numeric
//       literal", "in literal true (expecting 'r')" (and likewise for the other
//       letters of true, false and null).
// Runs in time linear in the body and without recursion, whatever the nesting.
Result<ScannedJson> ScanJson(std::string_view body);

}  // namespace tessaline::quote

#endif  // TESSALINE_QUOTE_JSON_SCAN_H_
