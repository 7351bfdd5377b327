/*
 * Checks drawn lines, byte counts and whole tables against literal text, reading back what a
 * MemorySink received. Single-line tests hand a LineDrawer the final column widths and each line's
 * text widths, which it takes as given. Counting tests send the same calls to a LineCounter and
 * compare its running total with the sink's size. Whole-table tests measure the texts first, then
 * let DrawTable choose the borders and the lines to leave out.
 */
#include "table/draw.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "table/width/text_width.h"
#include "tests/support/table_support.h"

namespace tessaline::table {
namespace {

using testing::MemorySink;

// TextWidth of every text of `lines`, line after line.
std::vector<std::size_t> WidthsOf(std::span<const VisualLine> lines) {
  // One flat list, the shape DrawTable slices: after lines of 2 and 1 texts, the third width
  // belongs to the second line.
  std::vector<std::size_t> widths;
  for (const VisualLine& line : lines) {
    for (const std::string_view text : line) widths.push_back(width::TextWidth(text));
  }
  return widths;
}

// column_width includes both paddings, so a text of width w leaves column_width - w - 2 free
// columns here.
std::string DrawCell(std::string_view text, std::size_t column_width, Alignment alignment) {
  MemorySink sink;
  const std::vector<std::size_t> widths = {column_width};
  LineDrawer drawer(sink, AsciiGlyphs(), widths);
  const std::vector<VisualLine> lines = {{text}};
  const std::vector<std::size_t> text_widths = WidthsOf(lines);
  drawer.DrawContent({lines[0], text_widths}, CellStyle(alignment, " ", " "));
  return sink.text();
}

TEST(LineDrawerTest, FormatsOneCell) {
  struct Case {
    std::string_view text;
    std::size_t width;
    Alignment alignment;
    std::string line;
  };
  // Left and right alignment fix one blank on the near side and give the other side the rest:
  // "USD" in 6 leaves 3, so right alignment puts 3 - 1 = 2 blanks before and 1 after. Centring
  // splits what both paddings leave: "ab" in 7 has 7 - 2 - 2 = 3 free columns, so 1 + 1 blanks
  // come before and 2 + 1 after.
  const Case cases[] = {
      {"USD", 6, Alignment::kLeft, "| USD  |\n"},
      {"USD", 6, Alignment::kRight, "|  USD |\n"},
      {"USD", 5, Alignment::kCenter, "| USD |\n"},
      {"币种", 6, Alignment::kCenter, "| 币种 |\n"},
      // The odd free column goes to the right: 6 blanks before, 7 after.
      {"发布时间", 21, Alignment::kCenter, "|      发布时间       |\n"},
      {"ab", 7, Alignment::kCenter, "|  ab   |\n"},
      {"美元", 8, Alignment::kLeft, "| 美元   |\n"},
      {"美元", 8, Alignment::kRight, "|   美元 |\n"},
      {"", 4, Alignment::kLeft, "|    |\n"},
      {"", 3, Alignment::kRight, "|   |\n"},
      {"", 4, Alignment::kCenter, "|    |\n"},
      {" x ", 5, Alignment::kLeft, "|  x  |\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DrawCell(c.text, c.width, c.alignment), c.line)
        << '"' << c.text << "\" in " << c.width << " columns, alignment "
        << static_cast<int>(c.alignment);
  }
}

TEST(LineDrawerTest, MissingCellsAreEmpty) {
  MemorySink sink;
  const std::vector<std::size_t> widths = {3, 4, 2};
  LineDrawer drawer(sink, AsciiGlyphs(), widths);
  const std::vector<std::string_view> cells = {"a"};
  // Only column 0 has a width; FillOf gets 0 for the others, so column 1 becomes 1 + (4 - 1) = 4
  // blanks.
  const std::vector<std::size_t> text_widths = {1};
  drawer.DrawContent({cells, text_widths}, CellStyle{});
  EXPECT_EQ(sink.text(), "| a |    |  |\n");
}

// The test entry fixes a tab at 8 blanks.
TEST(LineDrawerTest, ExpandsTabsOnlyWhenTheLineAsksForIt) {
  const std::vector<std::size_t> widths = {12};
  const std::vector<std::string_view> cells = {"a\tb"};
  // Two letters and a tab of 8 blanks. Padding follows this number and not the bytes written, so
  // each mode gets one blank on either side, even where the tab stays in the line.
  const std::vector<std::size_t> text_widths = {10};
  for (const width::TabExpansion tabs :
       {width::TabExpansion::kWhenDrawn, width::TabExpansion::kWhilePreparing,
        width::TabExpansion::kNever}) {
    MemorySink sink;
    LineDrawer drawer(sink, AsciiGlyphs(), widths);
    drawer.DrawContent({cells, text_widths, tabs}, CellStyle{});
    EXPECT_EQ(sink.text(),
              tabs == width::TabExpansion::kWhenDrawn ? "| a        b |\n" : "| a\tb |\n");
  }
}

TEST(LineDrawerTest, BorderRolesUseTheirGlyphs) {
  // The glyphs all differ, so a role that took another's corner or junction would show. "!" is the
  // vertical glyph, which no border uses.
  const Glyphs glyphs{"=", "!", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  MemorySink sink;
  const std::vector<std::size_t> widths = {1, 3};
  LineDrawer drawer(sink, glyphs, widths);
  drawer.DrawBorder(BorderRole::kTop);
  drawer.DrawBorder(BorderRole::kMiddle);
  drawer.DrawBorder(BorderRole::kBottom);
  EXPECT_EQ(sink.text(), "1=2===3\n4=5===6\n7=8===9\n");
  EXPECT_EQ(sink.writes(), 3);
}

// LineCounter against what LineDrawer writes, for every alignment, paddings
// of zero to two bytes, glyphs of several bytes, texts wider in bytes than in
// columns, tabs, short lines and no columns at all.
TEST(LineCounterTest, CountsWhatLineDrawerWrites) {
  const Glyphs wide_glyphs{"━", "┃", "┏", "┳", "┓", "┣", "╋", "┫", "┗", "┻", "┛"};
  const std::vector<std::string_view> texts = {"美元", "", "a\tb", "x"};
  const std::vector<std::size_t> text_widths = {4, 0, 10, 1};
  const std::vector<std::size_t> widths = {7, 3, 14, 2, 5};  // the last cell is missing
  struct Style {
    std::string left;
    std::string right;
  };
  // In the column of width 2, "x" leaves 1, less than the 2 columns of "~~", so right alignment
  // reaches the clamp to zero repeats instead of a negative count.
  const Style styles[] = {{" ", " "}, {"", ""}, {"é", "~~"}};
  for (const Glyphs* glyphs : {&AsciiGlyphs(), &wide_glyphs}) {
    for (const std::span<const std::size_t> columns :
         {std::span<const std::size_t>(widths), std::span<const std::size_t>()}) {
      for (const Style& padding : styles) {
        for (const Alignment alignment :
             {Alignment::kLeft, Alignment::kRight, Alignment::kCenter}) {
          for (const width::TabExpansion tabs :
               {width::TabExpansion::kNever, width::TabExpansion::kWhenDrawn}) {
            const CellStyle style(alignment, padding.left, padding.right);
            MemorySink sink;
            LineDrawer drawer(sink, *glyphs, columns);
            LineCounter counter(*glyphs, columns);
            TableLines* const outs[] = {&drawer, &counter};
            for (TableLines* out : outs) {
              out->DrawBorder(BorderRole::kTop);
              out->DrawContent({texts, text_widths, tabs}, style);
              out->DrawBorder(BorderRole::kBottom);
            }
            EXPECT_EQ(counter.bytes(), sink.text().size())
                << sink.text() << "columns " << columns.size() << ", padding \"" << padding.left
                << "\", alignment " << static_cast<int>(alignment) << ", tabs expanded "
                << (tabs == width::TabExpansion::kWhenDrawn);
          }
        }
      }
    }
  }
}

TEST(LineCounterTest, KnownCounts) {
  const std::vector<std::size_t> widths = {6, 3};
  const std::vector<std::string_view> texts = {"美元", "x"};
  const std::vector<std::size_t> text_widths = {4, 1};
  LineCounter counter(AsciiGlyphs(), widths);
  counter.DrawBorder(BorderRole::kTop);  // "+------+---+\n"
  EXPECT_EQ(counter.bytes(), 13u);
  // 6 bytes for the two Chinese characters, 1 for "x", 4 paddings, 3 bars and the line feed make
  // 15, though the line spans only 12 columns.
  counter.DrawContent({texts, text_widths}, CellStyle{});  // "| 美元 | x |\n"
  EXPECT_EQ(counter.bytes(), 13u + 15u);
  LineCounter no_columns(AsciiGlyphs(), {});
  no_columns.DrawBorder(BorderRole::kMiddle);  // "++\n"
  no_columns.DrawContent({}, CellStyle{});     // "||\n"
  EXPECT_EQ(no_columns.bytes(), 6u);
}

// Body rows held in full, each with its texts measured.
class HeldRows final : public BodyRows {
 public:
  // Keeps only a reference to the rows, so they must outlive this object. The widths are measured
  // once, one flat list per row.
  explicit HeldRows(const std::vector<std::vector<VisualLine>>& rows) : rows_(rows) {
    for (const auto& lines : rows_) widths_.push_back(WidthsOf(lines));
  }
  std::size_t Count() const override { return rows_.size(); }
  void StartRow(std::size_t row) override {
    row_ = row;
    next_line_ = 0;
    next_width_ = 0;
  }
  bool NextLine(MeasuredLine& line) override {
    if (next_line_ == rows_[row_].size()) return false;
    const VisualLine& texts = rows_[row_][next_line_++];
    // The slice starts after the widths of the row's earlier lines: with two texts a line, the
    // second line takes entries 2 and 3.
    line = {texts, std::span<const std::size_t>(widths_[row_]).subspan(next_width_, texts.size())};
    next_width_ += texts.size();
    return true;
  }

 private:
  const std::vector<std::vector<VisualLine>>& rows_;
  std::vector<std::vector<std::size_t>> widths_;
  std::size_t row_ = 0;
  std::size_t next_line_ = 0;
  std::size_t next_width_ = 0;
};

class DrawTableTest : public ::testing::Test {
 protected:
  std::string Draw(const std::vector<VisualLine>& heading,
                   const std::vector<std::vector<VisualLine>>& body,
                   const std::vector<std::size_t>& widths) {
    HeldRows body_rows(body);
    LineDrawer drawer(sink_, AsciiGlyphs(), widths);
    const std::vector<std::size_t> heading_widths = WidthsOf(heading);
    // The column widths come from the test and are not derived from the texts, so each must
    // already leave room for the paddings.
    DrawTable(drawer, {heading, heading_widths}, CellStyle(Alignment::kCenter, " ", " "), body_rows,
              CellStyle{});
    return sink_.text();
  }

  MemorySink sink_;
};

TEST_F(DrawTableTest, HeadingWithoutBodyHasNoSeparator) {
  EXPECT_EQ(Draw({{"a", "bb"}}, {}, {3, 4}),
            "+---+----+\n"
            "| a | bb |\n"
            "+---+----+\n");
  EXPECT_EQ(sink_.writes(), 3);
}

TEST_F(DrawTableTest, EmptyContinuationLinesAreLeftOutOfTheBodyOnly) {
  // Serves as the heading and as one body row. LeavesOut is asked only about body lines, so the
  // empty second line stays in the heading and goes from the row.
  const std::vector<VisualLine> three_lines = {{"x", "y"}, {"", ""}, {"z", ""}};
  EXPECT_EQ(Draw(three_lines, {three_lines}, {3, 3}),
            "+---+---+\n"
            "| x | y |\n"
            "|   |   |\n"
            "| z |   |\n"
            "+---+---+\n"
            "| x | y |\n"
            "| z |   |\n"
            "+---+---+\n");
}

TEST_F(DrawTableTest, LinesOfBlanksAndFirstLinesAreDrawn) {
  // The first row keeps its empty first line and loses the second. In the second row " " is not an
  // empty text, so that line is drawn.
  EXPECT_EQ(Draw({{"h", "h"}}, {{{"", ""}, {"", ""}}, {{"x", ""}, {" ", ""}, {"", ""}}}, {3, 3}),
            "+---+---+\n"
            "| h | h |\n"
            "+---+---+\n"
            "|   |   |\n"
            "| x |   |\n"
            "|   |   |\n"
            "+---+---+\n");
}

TEST_F(DrawTableTest, NoHeadingMeansNoTopBorder) {
  // The upper line is the kMiddle border, drawn because there is a body row.
  EXPECT_EQ(Draw({}, {{{"x"}}}, {3}),
            "+---+\n"
            "| x |\n"
            "+---+\n");
}

TEST_F(DrawTableTest, NothingToDraw) { EXPECT_EQ(Draw({}, {}, {}), ""); }

// A row of no cells has no line, but the line under the heading is drawn for
// it; the bottom border closes that line as it closes any other.
TEST_F(DrawTableTest, ARowOfNoCellsAloneIsClosed) { EXPECT_EQ(Draw({}, {{}}, {}), "++\n++\n"); }

TEST_F(DrawTableTest, ARowOfNoCellsUnderAHeading) {
  // The row still counts as a body row, so the middle border is drawn, but NextLine returns false
  // at once and the bottom border follows directly.
  EXPECT_EQ(Draw({{"h"}}, {{}}, {3}),
            "+---+\n"
            "| h |\n"
            "+---+\n"
            "+---+\n");
}

}  // namespace
}  // namespace tessaline::table
