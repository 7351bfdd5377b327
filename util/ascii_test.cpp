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

TEST(AsciiTest, ComparesIgnoringCase) {
  EXPECT_TRUE(EqualsIgnoringAsciiCase("Location", "location"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("Location", "location:"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("[", "{"));  // 0x5B and 0x7B differ by 0x20 too
  EXPECT_TRUE(StartsWithIgnoringAsciiCase("HTTPS://host/", "https://"));
  EXPECT_FALSE(StartsWithIgnoringAsciiCase("http://host/", "https://"));
  EXPECT_FALSE(StartsWithIgnoringAsciiCase("https:", "https://"));
  EXPECT_TRUE(StartsWithIgnoringAsciiCase("anything", ""));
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
}  // namespace tessaline::util
