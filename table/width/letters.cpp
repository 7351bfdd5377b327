/*
 * Classifies code points and maps them to upper case, comparing directly for ASCII and
 * binary-searching tables that must be sorted for the rest.
 */
#include "table/width/letters.h"

#include <algorithm>

#include "table/width/unicode_tables.h"

namespace tessaline::width {

LetterClass LetterClassOf(char32_t cp) {
  if (cp < 0x80) {
    if (cp >= 'a' && cp <= 'z') return LetterClass::kLower;
    if (cp >= 'A' && cp <= 'Z') return LetterClass::kUpper;
    if (cp >= '0' && cp <= '9') return LetterClass::kDigit;
    return LetterClass::kOther;
  }
  const auto* end = unicode::kLetterRanges + unicode::kLetterRangeCount;
  // The first range that ends at or after cp.
  const auto* range =
      std::lower_bound(unicode::kLetterRanges, end, cp,
                       [](const unicode::LetterRange& r, char32_t c) { return r.last < c; });
  // The search tested only where ranges end, so a cp in the gap before the found range is still
  // kOther.
  if (range == end || range->first > cp) return LetterClass::kOther;
  return range->letter_class;
}

char32_t SimpleUppercase(char32_t cp) {
  if (cp < 0x80) {
    return cp >= 'a' && cp <= 'z' ? cp - ('a' - 'A') : cp;
  }
  const auto* end = unicode::kUppercase + unicode::kUppercaseCount;
  const auto* mapping =
      std::lower_bound(unicode::kUppercase, end, cp,
                       [](const unicode::CaseMapping& m, char32_t c) { return m.from < c; });
  // A cp without a mapping lands on a larger entry or the end, hence the equality test: U+00DF
  // comes back unchanged.
  return mapping != end && mapping->from == cp ? mapping->to : cp;
}

}  // namespace tessaline::width
