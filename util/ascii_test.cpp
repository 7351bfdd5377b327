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

}  // namespace
}  // namespace tessaline::util
