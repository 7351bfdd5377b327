#ifndef TESSALINE_TABLE_DRAW_H_
#define TESSALINE_TABLE_DRAW_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "table/column_widths.h"
#include "table/line_sink.h"
#include "table/line_walker.h"
#include "table/section_settings.h"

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

// The body, handed over one visual line at a time so that no row is ever held
// as visual lines: a cell of many line feeds costs no memory per line.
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

// What DrawTable hands each line of a table to, in order. `widths` of the
// implementations are the final column widths, paddings included; a content
// line's texts each fit their column with their paddings, and cells beyond
// line.texts are drawn as empty texts. Each call returns false when the line
// was lost for good (LineSink::Write), and then no more lines are handed over.
class TableLines {
 public:
  virtual ~TableLines() = default;
  virtual bool DrawBorder(BorderRole role) = 0;
  virtual bool DrawContent(const MeasuredLine& line, const CellStyle& style) = 0;
};

// Composes one table line at a time in a reused buffer and hands each complete
// line, "\n" included, to the sink in one Write; returns what the Write did.
// It and LineCounter follow one description of a line's pieces.
class LineDrawer final : public TableLines {
 public:
  // The sink, the glyphs and the widths must outlive the drawer.
  LineDrawer(LineSink& sink, const Glyphs& glyphs, std::span<const std::size_t> widths);

  // Makes room for the longest line the drawer can compose when no padding
  // has more than `padding_bytes` bytes and no text of column i has more than
  // text_excess[i] bytes beyond `padding_bytes` for each of its columns
  // (columns beyond text_excess: none), as drawn (MeasuredLine::tabs), so
  // that drawing such lines allocates nothing. Throws std::bad_alloc
  // when the room cannot be had.
  void Reserve(std::span<const std::size_t> text_excess, std::size_t padding_bytes);

  bool DrawBorder(BorderRole role) override;
  bool DrawContent(const MeasuredLine& line, const CellStyle& style) override;

 private:
  LineSink& sink_;
  const Glyphs& glyphs_;
  std::span<const std::size_t> widths_;
  std::string line_;
};

// Adds up the bytes that a LineDrawer of the same glyphs and widths would
// write, line feeds included, without composing any line; saturates rather
// than wraps. Loses no line.
class LineCounter final : public TableLines {
 public:
  // The glyphs and the widths must outlive the counter.
  LineCounter(const Glyphs& glyphs, std::span<const std::size_t> widths);

  bool DrawBorder(BorderRole role) override;
  bool DrawContent(const MeasuredLine& line, const CellStyle& style) override;
  std::uint64_t bytes() const { return bytes_; }

 private:
  const Glyphs& glyphs_;
  std::span<const std::size_t> widths_;
  std::uint64_t bytes_ = 0;
};

// Whether drawing leaves out a visual line of a body row: one after the row's
// first whose texts are all empty (blanks count as text).
bool LeavesOut(bool first_of_row, std::span<const std::string_view> texts);

// Draws the whole table: top border (when the heading has lines), the heading
// lines, the line under the heading (when there are body rows, even rows of
// no cells, which have no lines), the body lines, leaving out continuation
// lines whose texts are all empty, and the bottom border, which closes
// whatever was drawn above it: it is drawn when any line was. Measures
// nothing: every width comes with its text. Stops at the first line that
// `out` lost for good, since a line drawn after it would leave a hole in the
// table.
Delivery DrawTable(TableLines& out, MeasuredLines heading, const CellStyle& heading_style,
                   BodyRows& body, const CellStyle& body_style);

}  // namespace tessaline::table

#endif  // TESSALINE_TABLE_DRAW_H_
