/*
 * Walks three rows through one LineWalker, so each Start must replace all that the row before left
 * behind.
 */
#include "table/line_walker.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace tessaline::table {
namespace {

TEST(LineWalkerTest, WalksEachRowItIsGiven) {
  LineWalker walker;
  VisualLine line;
  const std::vector<std::string_view> first = {"a\nb", "c"};
  walker.Start(first);
  ASSERT_TRUE(walker.Next(line));
  EXPECT_EQ(line, (VisualLine{"a", "c"}));
  ASSERT_TRUE(walker.Next(line));
  EXPECT_EQ(line, (VisualLine{"b", ""}));
  EXPECT_FALSE(walker.Next(line));
  EXPECT_EQ(line, (VisualLine{"b", ""}));  // left as it was
  // A lone line feed parts two empty lines, so this cell takes two lines.
  const std::vector<std::string_view> second = {"\n"};
  walker.Start(second);
  ASSERT_TRUE(walker.Next(line));
  EXPECT_EQ(line, (VisualLine{""}));
  ASSERT_TRUE(walker.Next(line));
  EXPECT_EQ(line, (VisualLine{""}));
  EXPECT_FALSE(walker.Next(line));
  // A row of no cells has no line, not one empty line.
  walker.Start({});
  EXPECT_FALSE(walker.Next(line));
}

}  // namespace
}  // namespace tessaline::table
