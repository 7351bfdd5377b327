#ifndef TESSALINE_UTIL_UTF8_H_
#define TESSALINE_UTIL_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace tessaline::util {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// One decoded character of a UTF-8 text.
struct Decoded {
  char32_t code_point;  // kReplacementCharacter for a malformed byte
  std::size_t length;   // bytes consumed, at least 1
  bool well_formed;     // false: one byte that starts no well-formed sequence
};

// Decodes the character at `pos` (< text.size()). A byte that does not start a
// well-formed sequence (stray continuation, cut-off or overlong sequence,
// surrogate, value above U+10FFFF) is one U+FFFD of length 1.
Decoded DecodeAt(std::string_view text, std::size_t pos);

// Length of the well-formed sequence that starts at `text[pos]`, or 0 when the
// byte there starts none (or `pos` is past the end).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos);

bool IsWellFormed(std::string_view text);

void AppendUtf8(char32_t cp, std::string& out);

// Writes the encoding of `cp` to `out`, which has room for 4 bytes; returns
// its length, Utf8Length(cp).
std::size_t EncodeUtf8(char32_t cp, char* out);

// The number of bytes AppendUtf8 writes for `cp`: 1 to 4.
std::size_t Utf8Length(char32_t cp);

// The Unicode White_Space property.
bool IsWhiteSpace(char32_t cp);

// `text` without White_Space characters at either end; a view into `text`.
std::string_view TrimWhiteSpace(std::string_view text);

}  // namespace tessaline::util

#endif  // TESSALINE_UTIL_UTF8_H_
