#include "app/about.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(expected[1].size(), 41u);
}

}  // namespace
}  // namespace tessaline::app
