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

// One body row as the drawing receives it.
struct BodyRow {
  std::span<const VisualLine> lines;
  // TextWidth of each text of lines[0] when the caller measured them already,
  // so they need not be measured again; otherwise empty.
  std::span<const std::size_t> first_line_widths;
};

// The body as the drawing walks it, one row at a time, so that the rows need
// not all be held as prepared rows.
class BodyRows {
 public:
  virtual ~BodyRows() = default;
  virtual std::size_t Count() const = 0;
  // Row `row`, valid until the next call. Called with rows in ascending order.
  virtual BodyRow Row(std::size_t row) = 0;
};

// Body rows that are already all prepared.
class PreparedBodyRows final : public BodyRows {
 public:
  explicit PreparedBodyRows(std::span<const PreparedRow> rows) : rows_(rows) {}
  std::size_t Count() const override { return rows_.size(); }
  BodyRow Row(std::size_t row) override { return {rows_[row].lines, {}}; }

 private:
  std::span<const PreparedRow> rows_;
};

// The drawing style of one section.
struct CellStyle {
  Alignment alignment = Alignment::kLeft;
  std::string_view left_padding = " ";
  std::string_view right_padding = " ";
};

CellStyle StyleOf(const SectionSettings& settings);

// Composes one table line at a time in a reused buffer and hands each complete
// line, "\n" included, to the sink in one Write.
class LineDrawer {
 public:
  // `widths` are the final column widths, paddings included. The sink, the
  // glyphs and the widths must outlive the drawer.
  LineDrawer(LineSink& sink, const Glyphs& glyphs, std::span<const std::size_t> widths);

  void DrawBorder(BorderRole role);
  // Cells beyond cells.size() are drawn as empty texts.
  void DrawContent(std::span<const std::string_view> cells, const CellStyle& style);
  // The same with text_widths[i] = TextWidth(cells[i]) known already.
  void DrawContent(std::span<const std::string_view> cells,
                   std::span<const std::size_t> text_widths, const CellStyle& style);

 private:
  void AppendCell(std::string_view text, std::size_t text_width, std::size_t column_width,
                  const CellStyle& style);

  LineSink& sink_;
  const Glyphs& glyphs_;
  std::span<const std::size_t> widths_;
  std::string line_;
  std::vector<std::size_t> text_widths_;
};

// Draws the whole table: top border (when the heading has lines), the heading
// lines, the line under the heading (only when there are body rows), the body
// lines, leaving out continuation lines whose texts are all empty, and the
// bottom border (when anything was drawn above it).
void DrawTable(LineSink& sink, const Glyphs& glyphs, std::span<const std::size_t> widths,
               std::span<const VisualLine> heading, const CellStyle& heading_style,
               BodyRows& body, const CellStyle& body_style);

}  // namespace tessaline::table

#endif  // TESSALINE_TABLE_DRAW_H_
