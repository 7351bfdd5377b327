/*
 * Compares the built lines of the about screen with literal text, without writing anything. One
 * test pins the whole screen for ordinary settings; the other takes unusual settings and looks at
 * single lines by index.
 */
#include "app/about.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace tessaline::app {
namespace {

TEST(AboutScreen, IsSixLinesBetweenTwoRules) {
  const AboutSettings about = {"https://tessaline.example/", "800000000",
                               "hello@tessaline.example"};
  const std::array<std::string, 6> expected = {
      "welcome to our website https://tessaline.example/\n",
      "----------------------------------------\n",
      "软件名称：Tessaline\n",
      "腾讯扣扣：800000000\n",
      "电子邮箱：hello@tessaline.example\n",
      "----------------------------------------\n",
  };
  EXPECT_EQ(AboutScreenLines(about), expected);
}

// The rules are 40 hyphens each, and the settings go into their lines as they
// are, whatever they hold.
TEST(AboutScreen, RulesOfFortyHyphensAndTheSettingsUnchanged) {
  // A host outside ASCII, a one-character number and an empty address: an empty setting still
  // gives its line, with the label and the line feed.
  const AboutSettings about = {"https://例.example/", "0", ""};
  const std::array<std::string, 6> lines = AboutScreenLines(about);
  // Built from a count, so that a miscounted literal cannot agree with itself.
  const std::string rule = std::string(40, '-') + "\n";
  EXPECT_EQ(lines[1], rule);
  EXPECT_EQ(lines[5], rule);
  EXPECT_EQ(lines[0], "welcome to our website https://例.example/\n");
  EXPECT_EQ(lines[3], "腾讯扣扣：0\n");
  EXPECT_EQ(lines[4], "电子邮箱：\n");
}

}  // namespace
}  // namespace tessaline::app
