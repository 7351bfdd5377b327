/*
 * Checks which visual lines the default heading and body settings give, and which prepared cells
 * remain views of the caller's texts instead of strings held in `texts`. Expected tabs are built
 * from width::TabColumns() at run time, so no case depends on one tab width.
 */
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
      // Beside other characters its blanks form one run with them, and stay.
      {{"x\t-y"}, {{std::string("X").append(Blanks(1 + width::TabColumns())).append("- Y")}}},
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
  // A tab becomes TabColumns() blanks wherever it stands, not a jump to the next tab stop: "a\tb"
  // gets as many as a lone tab. Only the line feed splits, so "\r" stays at the end of its line.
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
  // Equal addresses show that the cell was not copied; equal text alone would not.
  EXPECT_EQ(row.lines[0][0].data(), usd.data());
  EXPECT_EQ(row.prepared.texts.size(), 1u);  // only the expanded cell is held by the row
}

TEST(PrepareRowTest, ViewsSurviveMovingTheRow) {
  // Short texts live inside the string objects; moving the row must not move them.
  const std::vector<std::string_view> cells = {"a\tb", "\tc", "d\t"};
  std::vector<PreparedRow> rows;
  // Without a reserve, the growing vector moves the rows already in it, and their views must still
  // point into their own `texts`.
  for (int i = 0; i < 20; ++i) rows.push_back(PrepareRow(cells, DefaultBodySettings()));
  const std::string tab = Tab();
  const Lines expected = {{"a" + tab + "b", tab + "c", "d" + tab}};
  for (const PreparedRow& row : rows) EXPECT_EQ(LinesOf(row), expected);
}

TEST(PrepareCellsIntoTest, TabsWaitWhenToldAndTrimmedCellsStayViews) {
  SectionSettings trimmed = DefaultBodySettings();
  trimmed.trim = true;
  const std::string tab = Tab();
  struct Case {
    std::vector<std::string_view> cells;
    // Held by reference, so the settings objects are declared before `cases` and must outlive it.
    const SectionSettings& settings;
    width::TabExpansion tabs;
    std::vector<std::string> prepared;
    std::size_t texts;  // made by the preparation, not views of the cells
  };
  const SectionSettings body = DefaultBodySettings();
  const SectionSettings heading = DefaultHeadingSettings();
  // Formatting makes a text for every cell, even "c", hence 2; expanding makes one only for the
  // cell that holds a tab, hence 1; trimming just narrows the view, hence 0.
  const Case cases[] = {
      {{"a\tb", " c "}, body, width::TabExpansion::kWhenDrawn, {"a\tb", " c "}, 0},
      {{"a\tb", " c "}, body, width::TabExpansion::kWhilePreparing, {"a" + tab + "b", " c "}, 1},
      {{"a\tb", " c "}, body, width::TabExpansion::kNever, {"a\tb", " c "}, 0},
      {{" a\tb\n", "\u3000c"}, trimmed, width::TabExpansion::kWhenDrawn, {"a\tb", "c"}, 0},
      {{"user_id\tx", "c"}, heading, width::TabExpansion::kWhilePreparing, {"USER ID X", "C"}, 2},
  };
  PreparedCells prepared;  // reused, as the table reuses it
  for (const Case& c : cases) {
    // Each call must drop what the last one left: the third case expects 0 texts right after the
    // second made 1.
    PrepareCellsInto(c.cells, c.settings, c.tabs, prepared);
    EXPECT_EQ(std::vector<std::string>(prepared.cells.begin(), prepared.cells.end()), c.prepared)
        << testing::PrintToString(c.cells);
    EXPECT_EQ(prepared.texts.size(), c.texts) << testing::PrintToString(c.cells);
  }
}

}  // namespace
}  // namespace tessaline::table
