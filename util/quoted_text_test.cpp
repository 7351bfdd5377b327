#include "util/quoted_text.h"

#include <gtest/gtest.h>

#include <string_view>

namespace tessaline::util {
namespace {

TEST(QuotedTextTest, EscapesWhatATerminalWouldNotShow) {
  const struct {
    std::string_view text;
    std::string_view quoted;
  } cases[] = {
      {"", "\"\""},
      {"yes", "\"yes\""},
      {"\"\\", "\"\\\"\\\\\""},
      {"\a\b\f\n\r\t\v", "\"\\a\\b\\f\\n\\r\\t\\v\""},
      {"\x1b[0m\x7f", "\"\\x1b[0m\\x7f\""},
      {"美元 é", "\"美元 é\""},
      {"\xc2\x85\xc2\xa0", "\"\\u0085\\u00a0\""},
      {"\xe2\x80\x8b\xe3\x80\x80", "\"\\u200b\\u3000\""},
      {"\xf3\xa0\x80\x81", "\"\\U000e0001\""},
      // The first and the last code point escaped \uNNNN: U+0080, and U+FFFF
      // (a noncharacter); U+F0000 (private use) is escaped \UNNNNNNNN.
      {"\xc2\x80", "\"\\u0080\""},
      {"\xef\xbf\xbf", "\"\\uffff\""},
      {"\xf3\xb0\x80\x80", "\"\\U000f0000\""},
      {"\xff\xc3", "\"\\xff\\xc3\""},
      {"\xed\xa0\x80", "\"\\xed\\xa0\\x80\""},  // an encoded surrogate is not UTF-8
      {"\xe0\x80\xaf", "\"\\xe0\\x80\\xaf\""},  // nor is an overlong form
      {"😀", "\"😀\""},
      // Printable means General_Category L, M, N, P or S (Unicode 15.1), or
      // the ASCII space: a format character, an unassigned code point, a line
      // separator and a no-break space are escaped.
      {"\u0600", "\"\\u0600\""},
      {"\xcd\xb8", "\"\\u0378\""},
      {"\u2028", "\"\\u2028\""},
      {"a\u00a0b", "\"a\\u00a0b\""},
      {"\u0301\uff1a", "\"\u0301\uff1a\""},  // a mark and a full-width colon
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QuotedText(c.text), c.quoted) << "text: " << c.text;
  }
}

}  // namespace
}  // namespace tessaline::util
