#ifndef TESSALINE_TABLE_HEADING_H_
#define TESSALINE_TABLE_HEADING_H_

#include <string>
#include <string_view>

#include "table/unicode_letters.h"

namespace tessaline::table {

// The heading formatter: splits the text into runs of lower-case letters,
// upper-case letters, digits and other characters, lets a capital that starts a
// word leave an upper-case run, drops empty, white-space and "_" runs, joins
// the rest with blanks, turns "_" and most "." into blanks, trims and converts
// to upper case. A text that is not well-formed UTF-8 is never split into
// runs; it only has its "_" and "." replaced, is trimmed and is converted to
// upper case, each malformed byte coming out as U+FFFD: "PDFLoader\xff" gives
// "PDFLOADER\uFFFD", where "PDFLoader" gives "PDF LOADER". Never fails.
std::string FormatHeading(std::string_view text);

// The letter class of a code point (General_Category of Unicode 15.1).
LetterClass LetterClassOf(char32_t cp);

// The simple (one-to-one) Unicode upper-case mapping; cp itself when it has none.
char32_t SimpleUppercase(char32_t cp);

}  // namespace tessaline::table

#endif  // TESSALINE_TABLE_HEADING_H_
