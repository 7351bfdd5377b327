#include "util/ascii.h"

#include <gtest/gtest.h>

namespace tessaline::util {
namespace {

TEST(AsciiTest, ChangesAsciiLettersOnly) {
  EXPECT_EQ(AsciiLowercase("Xterm-256COLOR @[`{"), "xterm-256color @[`{");
  // Bytes of UTF-8 text stay as they are, whatever the C locale says.
  EXPECT_EQ(AsciiLowercase("\xC3\x89T\xC3\xA9"), "\xC3\x89t\xC3\xA9");
  EXPECT_EQ(AsciiUpper('a'), 'A');
  EXPECT_EQ(AsciiUpper('z'), 'Z');
  EXPECT_EQ(AsciiUpper('{'), '{');
  EXPECT_EQ(AsciiLower('@'), '@');
  // Both ends of each letter range, and the bytes just outside them.
  EXPECT_EQ(AsciiLowercase("@AZ[`az{"), "@az[`az{");
  EXPECT_EQ(AsciiUpper('a'), 'A');
  EXPECT_EQ(AsciiUpper('`'), '`');
}

TEST(AsciiTest, ClassifiesBytesAndCodePointsAlike) {
  // Both ends of each range and the characters just outside them, as char,
  // as unsigned char and as a decoded code point; a byte above 0x7F (negative
  // as a char) and a code point whose low byte is a digit are neither.
  for (const char ch : {'/', '0', '9', ':', '@', 'A', 'Z', '[', '`', 'a', 'z', '{'}) {
    const auto c = static_cast<unsigned char>(ch);
    const bool digit = c >= '0' && c <= '9';
    const bool upper = c >= 'A' && c <= 'Z';
    const bool lower = c >= 'a' && c <= 'z';
    EXPECT_EQ(IsAsciiDigit(static_cast<char>(c)), digit) << c;
    EXPECT_EQ(IsAsciiDigit(c), digit) << c;
    EXPECT_EQ(IsAsciiDigit(char32_t{c}), digit) << c;
    EXPECT_EQ(IsAsciiUpper(c), upper) << c;
    EXPECT_EQ(IsAsciiLower(char32_t{c}), lower) << c;
    EXPECT_EQ(IsAsciiLetter(static_cast<char>(c)), upper || lower) << c;
  }
  EXPECT_FALSE(IsAsciiDigit('\xB0'));
  EXPECT_FALSE(IsAsciiLetter('\xC1'));
  EXPECT_FALSE(IsAsciiDigit(U'\uFF10'));  // FULLWIDTH DIGIT ZERO
  EXPECT_FALSE(IsAsciiDigit(char32_t{0x130}));
}

TEST(AsciiTest, ComparesIgnoringCase) {
  EXPECT_TRUE(EqualsIgnoringAsciiCase("Location", "location"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("Location", "location:"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("[", "{"));  // 0x5B and 0x7B differ by 0x20 too
  EXPECT_TRUE(StartsWithIgnoringAsciiCase("HTTPS://host/", "https://"));
  EXPECT_FALSE(StartsWithIgnoringAsciiCase("http://host/", "https://"));
  EXPECT_FALSE(StartsWithIgnoringAsciiCase("https:", "https://"));
  EXPECT_TRUE(StartsWithIgnoringAsciiCase("anything", ""));
  // A text as long as the prefix: equal, or not.
  EXPECT_TRUE(StartsWithIgnoringAsciiCase("HTTPS://", "https://"));
  EXPECT_FALSE(StartsWithIgnoringAsciiCase("HTTPS:/x", "https://"));
  EXPECT_TRUE(StartsWithIgnoringAsciiCase("", ""));
}

TEST(AsciiTest, TrimsTheGivenBlanks) {
  struct Case {
    std::string_view text;
    std::string_view blanks;
    std::string_view both;
    std::string_view end;
  };
  const Case cases[] = {
      {" \t\v\f\r\nx y\n\r\f\v\t ", kAsciiSpace, "x y", " \t\v\f\r\nx y"},
      {"", kAsciiSpace, "", ""},
      {" \t ", kAsciiSpace, "", ""},
      {"gzip\r\n", " \t\r\n", "gzip", "gzip"},
      {"\vgzip\f", " \t\r\n", "\vgzip\f", "\vgzip\f"},
      {"\xC2\xA0x\xC2\xA0", kAsciiSpace, "\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrimAscii(c.text, c.blanks), c.both) << '"' << c.text << '"';
    EXPECT_EQ(TrimAsciiEnd(c.text, c.blanks), c.end) << '"' << c.text << '"';
  }
}

}  // namespace
TEST(AsciiTest, FindsTheFirstByteThatIsNotPrintable) {
  // Every odd byte at every place of texts around the 16-byte blocks the scan
  // reads, from every starting point, against a byte-by-byte reading.
  for (const int odd : {0x00, 0x09, 0x1F, 0x7F, 0x80, 0xE4, 0xFF}) {
    for (std::size_t size = 0; size <= 40; ++size) {
      for (std::size_t at = 0; at <= size; ++at) {
        std::string text(size, 'x');
        if (at < size) text[at] = static_cast<char>(odd);
        const auto* p = reinterpret_cast<const unsigned char*>(text.data());
        for (std::size_t from = 0; from <= size; ++from) {
          const std::size_t expected = at >= from ? at : size;
          ASSERT_EQ(EndOfPrintableAscii(p, from, size), expected)
              << "byte " << odd << " at " << at << " of " << size << " from " << from;
        }
        EXPECT_EQ(IsPrintableAscii(text), at == size);
      }
    }
  }
  EXPECT_TRUE(IsPrintableAscii(" ~"));
}

}  // namespace tessaline::util
