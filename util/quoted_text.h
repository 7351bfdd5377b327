#ifndef TESSALINE_UTIL_QUOTED_TEXT_H_
#define TESSALINE_UTIL_QUOTED_TEXT_H_

#include <string>
#include <string_view>

namespace tessaline::util {

// `text` in double quotes, safe to show on a terminal: '"' and '\' get a
// backslash; printable characters stay as they are; every other code point
// is escaped (see AppendEscaped), and every byte that is not part of
// well-formed UTF-8 is written \xNN.
std::string QuotedText(std::string_view text);

// Whether a terminal shows `cp` as a visible character: a letter, mark,
// number, punctuation or symbol (General_Category L, M, N, P or S), or the
// ASCII space.
bool IsPrintable(char32_t cp);

// Appends the escape of one code point: \a \b \f \n \r \t \v for those
// controls, \xNN below U+0080, \uNNNN up to U+FFFF, \UNNNNNNNN beyond
// (lower-case hexadecimal digits).
void AppendEscaped(std::string& out, char32_t cp);

// Appends \xNN for a byte that starts no well-formed UTF-8 sequence.
void AppendEscapedByte(std::string& out, unsigned char byte);

}  // namespace tessaline::util

#endif  // TESSALINE_UTIL_QUOTED_TEXT_H_
