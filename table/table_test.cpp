/*
 * Builds small tables in memory, draws them and compares the result with text written out by hand,
 * so a change of one blank or border shows. The first tests share a fixture and check whole
 * drawings; the next ones take preparing, counting and drawing as separate steps, to hold the
 * count of bytes against the bytes written. The last ones draw a table only to read its column
 * widths back from the top border. Expected widths rest on two columns for each Chinese character
 * and one blank of padding on either side of a cell, unless a test sets other paddings.
 */
#include "table/table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "table/width/tab_width.h"
#include "tests/support/table_support.h"

namespace tessaline::table {
namespace {

using testing::MemorySink;
using testing::Render;

std::string Blanks(std::size_t count) { return std::string(count, ' '); }

class TableTest : public ::testing::Test {
 protected:
  // Declared before table_, which is constructed with it: members are initialised in the order of
  // their declaration. GoogleTest makes a new fixture for each test, so no text carries over.
  MemorySink sink_;
  Table table_{sink_};
};

// 美元 takes six bytes but four columns, so the first column is 4 + 2 = 6 wide and "x" gets three
// blanks in front. The headings stay centred, as only the body's alignment was changed.
TEST_F(TableTest, RightAlignedBody) {
  table_.SetHeadings({"name", "rate"});
  table_.SetBodyAlignment(Alignment::kRight);
  table_.Append({"美元", "711.52"});
  table_.Append({"x", "1"});
  Render(table_);
  EXPECT_EQ(sink_.text(),
            "+------+--------+\n"
            "| NAME |  RATE  |\n"
            "+------+--------+\n"
            "| 美元 | 711.52 |\n"
            "|    x |      1 |\n"
            "+------+--------+\n");
}

// The longest row sets the number of columns: missing cells, the third heading included, are drawn
// blank, and the row without cells leaves no line at all.
TEST_F(TableTest, ShortAndLongRows) {
  table_.SetHeadings({"a", "b"});
  table_.Append({"1"});
  table_.Append({"1", "2", "three"});
  table_.Append({});
  Render(table_);
  EXPECT_EQ(sink_.text(),
            "+---+---+-------+\n"
            "| A | B |       |\n"
            "+---+---+-------+\n"
            "| 1 |   |       |\n"
            "| 1 | 2 | three |\n"
            "+---+---+-------+\n");
}

// Without headings there is no heading line and no border below one, just the top and bottom
// borders.
TEST_F(TableTest, NoHeadings) {
  table_.Append({"x", "美元"});
  Render(table_);
  EXPECT_EQ(sink_.text(),
            "+---+------+\n"
            "| x | 美元 |\n"
            "+---+------+\n");
}

// The capitals and the blank in place of "_" show that the text was made in SetHeadings, before
// formatting was switched off. "USER ID" fills 7 of 10 columns, and the three left over go to its
// right.
TEST_F(TableTest, HeadingIsPreparedWhenSetAndDrawnWithSettingsAtRender) {
  table_.SetHeadings({" user_id "});
  SectionSettings later = DefaultHeadingSettings();
  later.format_heading = false;
  later.alignment = Alignment::kLeft;
  table_.SetHeadingSettings(later);  // too late to change the text, not the alignment
  table_.Append({"1234567890"});
  Render(table_);
  EXPECT_EQ(sink_.text(),
            "+------------+\n"
            "| USER ID    |\n"
            "+------------+\n"
            "| 1234567890 |\n"
            "+------------+\n");
}

// The row is appended before trimming is switched on. The border has 3 dashes and not 5 + 2 = 7,
// so the widths are measured on the trimmed text too.
TEST_F(TableTest, BodyIsPreparedWithTheSettingsInForceAtRender) {
  table_.SetHeadings({"h"});
  table_.Append({"  x  "});
  SectionSettings trimmed = DefaultBodySettings();
  trimmed.trim = true;
  table_.SetBodySettings(trimmed);
  Render(table_);
  EXPECT_EQ(sink_.text(),
            "+---+\n"
            "| H |\n"
            "+---+\n"
            "| x |\n"
            "+---+\n");
}

// Only the middle row has blanks to trim; the rows around it must keep their text and their place.
// "H" leaves 3 of 4 columns free, and centring puts the odd blank on the right.
TEST_F(TableTest, TrimmedBodyMixesTrimmedAndUntouchedRows) {
  SectionSettings trimmed = DefaultBodySettings();
  trimmed.trim = true;
  trimmed.alignment = Alignment::kRight;
  table_.SetBodySettings(trimmed);
  table_.SetHeadings({"h"});
  table_.Append({"abc"});
  table_.Append({"  x  "});
  table_.Append({"美元"});
  Render(table_);
  EXPECT_EQ(sink_.text(),
            "+------+\n"
            "|  H   |\n"
            "+------+\n"
            "|  abc |\n"
            "|    x |\n"
            "| 美元 |\n"
            "+------+\n");
}

TEST_F(TableTest, ChangedRowsBetweenUnchangedOnes) {
  // Asks for the tab width in force, so that the expected text follows it.
  const std::string tab = Blanks(static_cast<std::size_t>(width::TabColumns()));
  table_.SetHeadings({"h"});
  table_.Append({"a"});
  table_.Append({"b\tc"});
  table_.Append({"d"});
  table_.Append({"e\nf"});
  table_.Append({"g\n"});
  table_.Append({"h"});
  Render(table_);
  const std::string wide = std::string("b") + tab + "c";
  const std::string border = std::string("+") + std::string(wide.size() + 2, '-') + "+\n";
  // Pads by bytes, which equal columns for ASCII text only. A text longer than `wide` would make
  // the unsigned subtraction wrap.
  auto line = [&](std::string_view text) {
    return std::string("| ") + std::string(text) + Blanks(wide.size() - text.size()) + " |\n";
  };
  // With a tab of 8, `wide` has 10 columns and 12 lie between the bars: 5 blanks, "H", then 6
  // blanks, paddings included.
  const std::string heading_line = std::string("|") + Blanks((wide.size() + 1) / 2) + "H" +
                                   Blanks(wide.size() + 1 - (wide.size() + 1) / 2) + "|\n";
  EXPECT_EQ(sink_.text(), border + heading_line + border + line("a") + line(wide) + line("d") +
                              line("e") + line("f") + line("g") + line("h") + border);
}

// No border is drawn either, unlike for a single row of no cells, which gives two "++" lines.
TEST_F(TableTest, NothingSetDrawsNothing) {
  Render(table_);
  EXPECT_EQ(sink_.text(), "");
}

// The count made before drawing is exactly what drawing writes: lines left
// out, short rows, missing borders, texts of more bytes than columns and
// expanded tabs included. `bytes` is the count worked out by hand, where given.
TEST(TableDrawnBytesTest, CountsWhatDrawingWrites) {
  const struct {
    const char* name;
    std::vector<std::string_view> headings;
    std::vector<std::vector<std::string_view>> body;
    std::uint64_t bytes;  // 0: not worked out
  } cases[] = {
      {"nothing", {}, {}, 0},
      // "+---+----+\n", "| A | BB |\n", "+---+----+\n"
      {"heading alone", {"a", "bb"}, {}, 33},
      // "+------+\n", "| 美元 |\n", "+------+\n": 8 columns, 9 bytes with 美元
      {"one Chinese cell", {"美元"}, {}, 29},
      {"no heading", {}, {{"x", "yy"}}, 0},
      {"short and long rows", {"a", "b"}, {{"1"}, {"1", "2", "three"}, {}}, 0},
      {"lines left out", {"a", "b"}, {{"x\n\n\n", "y"}, {"", "\n \n"}}, 0},
      {"wide and tall", {"h"}, {{"wide cell of thirty characters"}, {"1\n2\n3\n4\n5"}}, 0},
      {"Chinese and tabs", {"币种"}, {{"美元\t"}, {"\t\n欧元"}, {"\x1b[31m\t\x1b[0m"}}, 0},
      {"only a row of no cells", {}, {{}}, 6},  // "++\n++\n"
  };
  for (const auto& c : cases) {
    MemorySink sink;
    Table table(sink);
    table.SetHeadings(c.headings);
    for (const auto& cells : c.body) table.Append(cells);
    table.Prepare();
    // Asked after Prepare and before Draw, so the count cannot be taken from what was written.
    const std::uint64_t counted = table.DrawnBytes();
    table.Draw();
    EXPECT_EQ(counted, sink.text().size()) << c.name << "\n" << sink.text();
    // The figure worked out by hand catches a count and a drawing that are wrong alike.
    if (c.bytes != 0) {
      EXPECT_EQ(counted, c.bytes) << c.name;
    }
  }
}

// The column widths of a drawn table: the runs of "-" in its first line, a
// border line; none when nothing was drawn.
std::vector<std::size_t> BorderWidths(std::string_view text) {
  std::vector<std::size_t> widths;
  const std::string_view border = text.substr(0, text.find('\n'));
  // For "+---+----+" the "+" signs at 0, 4 and 9 give 3 and 4, and the last one ends the loop. On
  // empty text find gives npos, and npos + 1 wraps to 0, which is not below the size 0, so the
  // loop is never entered. The line must end in "+", or `next` would be npos.
  for (std::size_t plus = border.find('+'); plus + 1 < border.size();) {
    const std::size_t next = border.find('+', plus + 1);
    widths.push_back(next - plus - 1);
    plus = next;
  }
  return widths;
}

std::vector<std::size_t> WidthsOf(
    const std::vector<std::string_view>& headings,
    const std::vector<std::vector<std::string_view>>& body,
    const SectionSettings& heading_settings = DefaultHeadingSettings(),
    const SectionSettings& body_settings = DefaultBodySettings()) {
  MemorySink sink;
  Table table(sink);
  // Set before the headings, whose text is prepared as soon as SetHeadings is called; later
  // settings would miss it.
  table.SetHeadingSettings(heading_settings);
  table.SetBodySettings(body_settings);
  table.SetHeadings(headings);
  for (const auto& cells : body) table.Append(cells);
  Render(table);
  return BorderWidths(sink.text());
}

// Headings are drawn and measured without any row: five characters of two columns each, plus two
// paddings, give 12.
TEST(ColumnWidthsTest, QuoteHeadingsAlone) {
  EXPECT_EQ(
      WidthsOf({"币种", "缩写", "现汇买入价", "现钞买入价", "现汇卖出价", "现钞卖出价", "发布时间"},
               {}),
      (std::vector<std::size_t>{6, 6, 12, 12, 12, 12, 10}));
}

TEST(ColumnWidthsTest, WidestCellLinePlusPaddings) {
  struct Case {
    std::string name;
    std::vector<std::string_view> headings;
    std::vector<std::vector<std::string_view>> body;
    std::vector<std::size_t> widths;
  };
  // Widths include the paddings, so a column whose texts are all empty is still 2 wide. The cell "
  // USD " keeps its blanks (5 + 2 = 7), while a heading of nothing but white space shrinks to its
  // paddings.
  const Case cases[] = {
      {"white-space heading", {" \u3000 "}, {}, {2}},
      {"blanks count", {"缩写"}, {{" USD "}}, {7}},
      {"date-time text", {"发布时间"}, {{"2025-11-04 10:30:00"}}, {21}},
      {"every cell line", {"a"}, {{"x\nlonger\ny"}}, {8}},
      {"tab expanded", {"a"}, {{"a\tb"}}, {12}},  // the test entry fixes a tab at 8 blanks
      {"short row", {"a", "bb", "ccc"}, {{"12345"}}, {7, 4, 5}},
      {"long row", {"a"}, {{"x", "yy", ""}}, {3, 4, 2}},
      {"no headings", {}, {{"x", "美元"}}, {3, 6}},
      {"empty table", {}, {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WidthsOf(c.headings, c.body), c.widths) << c.name;
  }
}

// With the paddings cleared an empty column would have no width; it is drawn one column wide, so
// that its border still holds a "-".
TEST(ColumnWidthsTest, AtLeastOneWithoutPadding) {
  SectionSettings bare = DefaultBodySettings();
  bare.left_padding.clear();
  bare.right_padding.clear();
  EXPECT_EQ(WidthsOf({}, {{"", "ab"}}, bare, bare), (std::vector<std::size_t>{1, 2}));
}

}  // namespace
}  // namespace tessaline::table
