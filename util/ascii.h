#ifndef TESSALINE_UTIL_ASCII_H_
#define TESSALINE_UTIL_ASCII_H_

#include <cstddef>
#include <string>
#include <string_view>

// ASCII character classes, letter case and trimming, independent of the C
// locale: the texts handled are protocol names, environment values and keys,
// whose letters are ASCII, and a locale-dependent classification or
// conversion would make the program behave differently on different hosts.
namespace tessaline::util {

// Classes of ASCII characters, for a byte (char, unsigned char) or a decoded
// character (char32_t) alike.
template <typename Char>
constexpr bool IsAsciiDigit(Char c) {
  return c >= Char{'0'} && c <= Char{'9'};
}
template <typename Char>
constexpr bool IsAsciiUpper(Char c) {
  return c >= Char{'A'} && c <= Char{'Z'};
}
template <typename Char>
constexpr bool IsAsciiLower(Char c) {
  return c >= Char{'a'} && c <= Char{'z'};
}
template <typename Char>
constexpr bool IsAsciiLetter(Char c) {
  return IsAsciiUpper(c) || IsAsciiLower(c);
}

// Printable ASCII: the blank to the tilde, 0x20 to 0x7E.
constexpr bool IsPrintableAsciiByte(unsigned char c) { return c >= 0x20 && c < 0x7F; }

// The index of the first byte of p[from..size) that is not printable ASCII,
// or `size`. Sixteen bytes a step where the compiler has vectors (SSE2 on
// x86-64, NEON where the target has it): texts that are all printable ASCII,
// such as prices, codes and dates, are common and checked often.
std::size_t EndOfPrintableAscii(const unsigned char* p, std::size_t from, std::size_t size);

// Whether every byte of `text` is printable ASCII.
bool IsPrintableAscii(std::string_view text);

constexpr char AsciiLower(char c) { return IsAsciiUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char AsciiUpper(char c) { return IsAsciiLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

// `text` with its ASCII letters in lower case; other bytes unchanged.
std::string AsciiLowercase(std::string_view text);

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);

// The ASCII white space of the C locale's isspace.
inline constexpr std::string_view kAsciiSpace = " \t\n\v\f\r";

// `text` without the bytes of `blanks` at either end (TrimAscii) or at its
// end (TrimAsciiEnd); a view into `text`. Callers whose format names its own
// blanks (HTTP's, PEM's) pass them.
std::string_view TrimAscii(std::string_view text, std::string_view blanks = kAsciiSpace);
std::string_view TrimAsciiEnd(std::string_view text, std::string_view blanks = kAsciiSpace);

}  // namespace tessaline::util

#endif  // TESSALINE_UTIL_ASCII_H_
