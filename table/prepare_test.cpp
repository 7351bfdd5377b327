#include "table/prepare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table/width/tab_width.h"

namespace tessaline::table {
namespace {

using Lines = std::vector<std::vector<std::string>>;

Lines LinesOf(const PreparedRow& row) {
  Lines lines;
  for (const VisualLine& line : row.lines) lines.emplace_back(line.begin(), line.end());
  return lines;
}

std::string Blanks(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

std::string Tab() { return Blanks(width::TabColumns()); }

TEST(PrepareRowTest, Headings) {
  struct Case {
    std::vector<std::string_view> cells;
    Lines lines;
  };
  const Case cases[] = {
      {{"币种", "缩写"}, {{"币种", "缩写"}}},
      {{"  币种\t", "\u3000缩写\u3000", "\t\n x \n"}, {{"币种", "缩写", "X"}}},
      {{" \t "}, {{""}}},
      {{"A\nB"}, {{"A B"}}},
      {{"价格\n元", "x"}, {{"价格", "X"}, {"元", ""}}},
      // The inner tab is blanks before the formatter sees it, which drops them.
      {{"a\tb"}, {{"A B"}}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LinesOf(PrepareRow(c.cells, DefaultHeadingSettings())), c.lines)
        << testing::PrintToString(c.cells);
  }
}

TEST(PrepareRowTest, BodyCells) {
  struct Case {
    std::vector<std::string_view> cells;
    Lines lines;
  };
  const Case cases[] = {
      {{" USD ", "  "}, {{" USD ", "  "}}},
      {{"a\tb", "\t"}, {{std::string("a") + Tab() + "b", Tab()}}},
      {{"US\nD", "x"}, {{"US", "x"}, {"D", ""}}},
      {{"USD\n", "x"}, {{"USD", "x"}, {"", ""}}},
      {{"USD\n ", "x"}, {{"USD", "x"}, {" ", ""}}},
      {{"a\n\nb"}, {{"a"}, {""}, {"b"}}},
      {{"a\r\nb"}, {{"a\r"}, {"b"}}},
      {{"userID", "foo_bar", "1.5"}, {{"userID", "foo_bar", "1.5"}}},
      {{""}, {{""}}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LinesOf(PrepareRow(c.cells, DefaultBodySettings())), c.lines)
        << testing::PrintToString(c.cells);
  }
}

TEST(PrepareRowTest, UnchangedCellsAreViewsOfTheGivenTexts) {
  const std::string usd = "USD";
  const std::vector<std::string_view> cells = {usd, "a\tb"};
  const PreparedRow row = PrepareRow(cells, DefaultBodySettings());
  ASSERT_EQ(row.lines.size(), 1u);
  EXPECT_EQ(row.lines[0][0].data(), usd.data());
  EXPECT_EQ(row.prepared.texts.size(), 1u);  // only the expanded cell is held by the row
}

TEST(PrepareRowTest, ViewsSurviveMovingTheRow) {
  // Short texts live inside the string objects; moving the row must not move them.
  const std::vector<std::string_view> cells = {"a\tb", "\tc", "d\t"};
  std::vector<PreparedRow> rows;
  for (int i = 0; i < 20; ++i) rows.push_back(PrepareRow(cells, DefaultBodySettings()));
  const std::string tab = Tab();
  const Lines expected = {{"a" + tab + "b", tab + "c", "d" + tab}};
  for (const PreparedRow& row : rows) EXPECT_EQ(LinesOf(row), expected);
}

TEST(PrepareRowTest, PreparesUnchangedAgreesWithPrepareRow) {
  SectionSettings trimmed = DefaultBodySettings();
  trimmed.trim = true;
  SectionSettings raw_tabs = DefaultBodySettings();
  raw_tabs.expand_tabs = false;
  struct Case {
    std::vector<std::string_view> cells;
    const SectionSettings& settings;
    bool unchanged;
  };
  const SectionSettings body = DefaultBodySettings();
  const SectionSettings heading = DefaultHeadingSettings();
  const Case cases[] = {
      {{"USD", " 711.52 ", ""}, body, true},
      {{"USD", "a\tb"}, body, false},
      {{"USD", "a\nb"}, body, false},
      {{"a\r"}, body, true},
      {{}, body, false},
      {{"USD"}, heading, false},  // headings are formatted
      {{"USD", "", "美元"}, trimmed, true},
      {{"USD", " 711.52"}, trimmed, false},
      {{"USD", "711.52\u3000"}, trimmed, false},
      {{"a\tb"}, raw_tabs, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PreparesUnchanged(c.cells, c.settings), c.unchanged)
        << testing::PrintToString(c.cells);
    const PreparedRow row = PrepareRow(c.cells, c.settings);
    if (c.unchanged) {
      EXPECT_TRUE(row.prepared.texts.empty());
      EXPECT_EQ(row.lines, std::vector<VisualLine>{c.cells});
    } else if (!c.cells.empty() && !c.settings.format_heading) {
      // Exact without the heading formatter: a row not promised is changed.
      EXPECT_NE(row.lines, std::vector<VisualLine>{c.cells}) << testing::PrintToString(c.cells);
    }
  }
}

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
  const std::vector<std::string_view> second = {"\n"};
  walker.Start(second);
  ASSERT_TRUE(walker.Next(line));
  EXPECT_EQ(line, (VisualLine{""}));
  ASSERT_TRUE(walker.Next(line));
  EXPECT_EQ(line, (VisualLine{""}));
  EXPECT_FALSE(walker.Next(line));
  walker.Start({});
  EXPECT_FALSE(walker.Next(line));
}

TEST(TabExpansionTest, WaitsForTheDrawingUnlessTheFormatterReadsTheText) {
  SectionSettings settings = DefaultBodySettings();
  EXPECT_TRUE(DefersTabs(settings));
  settings.trim = true;
  EXPECT_TRUE(DefersTabs(settings));
  settings.format_heading = true;
  EXPECT_FALSE(DefersTabs(settings));
  settings = DefaultBodySettings();
  settings.expand_tabs = false;
  EXPECT_FALSE(DefersTabs(settings));
  EXPECT_FALSE(DefersTabs(DefaultHeadingSettings()));
}

}  // namespace
}  // namespace tessaline::table
