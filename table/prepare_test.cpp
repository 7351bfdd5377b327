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
  struct Case {
    std::vector<std::string_view> cells;
    bool heading_settings;
    bool unchanged;
  };
  const Case cases[] = {
      {{"USD", " 711.52 ", ""}, false, true},
      {{"USD", "a\tb"}, false, false},
      {{"USD", "a\nb"}, false, false},
      {{"a\r"}, false, true},
      {{}, false, false},
      {{"USD"}, true, false},  // headings are trimmed and formatted
  };
  for (const Case& c : cases) {
    const SectionSettings settings =
        c.heading_settings ? DefaultHeadingSettings() : DefaultBodySettings();
    EXPECT_EQ(PreparesUnchanged(c.cells, settings), c.unchanged) << testing::PrintToString(c.cells);
    if (c.unchanged) {
      const PreparedRow row = PrepareRow(c.cells, settings);
      EXPECT_TRUE(row.prepared.texts.empty());
      EXPECT_EQ(row.lines, std::vector<VisualLine>{c.cells});
    }
  }
}

}  // namespace
}  // namespace tessaline::table
