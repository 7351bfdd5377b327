#ifndef TESSALINE_TABLE_DRAW_H_
#define TESSALINE_TABLE_DRAW_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "table/line_sink.h"
#include "table/prepare.h"

namespace tessaline::table {

// The glyphs of border and content lines. Each is expected to occupy one column.
struct Glyphs {
  std::string horizontal;
  std::string vertical;
  std::string top_left, top_junction, top_right;
  std::string middle_left, cross, middle_right;
  std::string bottom_left, bottom_junction, bottom_right;
};

// "-" for horizontal lines, "|" for vertical ones, "+" for every corner and junction.
const Glyphs& AsciiGlyphs();

enum class BorderRole { kTop, kMiddle, kBottom };

// Visual lines with the TextWidth of each of their texts, line after line:
// text_widths holds lines[0].size() widths for the first line, then those of
// the next line, and so on.
struct MeasuredLines {
  std::span<const VisualLine> lines;
  std::span<const std::size_t> text_widths;
};

// One visual line with the TextWidth of each of its texts.
struct MeasuredLine {
  std::span<const std::string_view> texts;
  std::span<const std::size_t> text_widths;
};

// The body as the drawing walks it, one visual line at a time, so that no
// row need be held as visual lines.
class BodyRows {
 public:
  virtual ~BodyRows() = default;
  virtual std::size_t Count() const = 0;
  // Makes `row` the row that NextLine walks. Called with rows in ascending order.
  virtual void StartRow(std::size_t row) = 0;
  // Sets `line` to the next visual line of the row, valid until the next
  // call; false when the row has no more.
  virtual bool NextLine(MeasuredLine& line) = 0;
};

// The drawing style of one section, with the widths of its paddings measured
// once. The paddings are views: their texts must outlive the style.
struct CellStyle {
  // Left-aligned, one blank on each side.
  CellStyle() = default;
  CellStyle(Alignment align, std::string_view left, std::string_view right);

  Alignment alignment = Alignment::kLeft;
  std::string_view left_padding = " ";
  std::string_view right_padding = " ";
  std::size_t left_width = 1;   // TextWidth(left_padding)
  std::size_t right_width = 1;  // TextWidth(right_padding)
};

// The style of a section's settings, viewing their paddings.
CellStyle StyleOf(const SectionSettings& settings);

// Composes one table line at a time in a reused buffer and hands each complete
// line, "\n" included, to the sink in one Write.
class LineDrawer {
 public:
  // `widths` are the final column widths, paddings included. The sink, the
  // glyphs and the widths must outlive the drawer.
  LineDrawer(LineSink& sink, const Glyphs& glyphs, std::span<const std::size_t> widths);

  // Makes room for the longest line the drawer can compose when no padding
  // has more than `padding_bytes` bytes and no text of column i has more than
  // text_excess[i] bytes beyond `padding_bytes` for each of its columns
  // (columns beyond text_excess: none), so that drawing such lines allocates
  // nothing. Throws std::bad_alloc when the room cannot be had.
  void Reserve(std::span<const std::size_t> text_excess, std::size_t padding_bytes);

  void DrawBorder(BorderRole role);
  // text_widths[i] is TextWidth(cells[i]). Cells beyond cells.size() are
  // drawn as empty texts. Every text fits its column with its paddings.
  void DrawContent(std::span<const std::string_view> cells,
                   std::span<const std::size_t> text_widths, const CellStyle& style);

 private:
  void AppendCell(std::string_view text, std::size_t text_width, std::size_t column_width,
                  const CellStyle& style);

  LineSink& sink_;
  const Glyphs& glyphs_;
  std::span<const std::size_t> widths_;
  std::string line_;
};

// Whether drawing leaves out a visual line of a body row: one after the row's
// first whose texts are all empty (blanks count as text).
bool LeavesOut(bool first_of_row, std::span<const std::string_view> texts);

// Draws the whole table: top border (when the heading has lines), the heading
// lines, the line under the heading (only when there are body rows), the body
// lines, leaving out continuation lines whose texts are all empty, and the
// bottom border (when anything was drawn above it). Measures nothing: every
// width comes with its text.
void DrawTable(LineDrawer& drawer, MeasuredLines heading, const CellStyle& heading_style,
               BodyRows& body, const CellStyle& body_style);

}  // namespace tessaline::table

#endif  // TESSALINE_TABLE_DRAW_H_
