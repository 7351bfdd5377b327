#include "table/draw.h"

#include <algorithm>

#include "table/width/text_width.h"

namespace tessaline::table {
namespace {

constexpr char kLineEnd = '\n';

// Signed, since a text wider than its room gives a negative free space.
using Columns = long long;

Columns WidthOf(std::string_view text) { return static_cast<Columns>(width::TextWidth(text)); }

void Fill(std::string& out, std::string_view piece, Columns count) {
  for (Columns i = 0; i < count; ++i) out.append(piece);
}

bool AllEmpty(std::span<const std::string_view> cells) {
  return std::all_of(cells.begin(), cells.end(), [](std::string_view t) { return t.empty(); });
}

struct BorderPieces {
  std::string_view left;
  std::string_view junction;
  std::string_view right;
};

BorderPieces PiecesOf(const Glyphs& glyphs, BorderRole role) {
  switch (role) {
    case BorderRole::kTop:
      break;
    case BorderRole::kMiddle:
      return {glyphs.middle_left, glyphs.cross, glyphs.middle_right};
    case BorderRole::kBottom:
      return {glyphs.bottom_left, glyphs.bottom_junction, glyphs.bottom_right};
  }
  return {glyphs.top_left, glyphs.top_junction, glyphs.top_right};
}

}  // namespace

const Glyphs& AsciiGlyphs() {
  static const Glyphs kAscii{"-", "|", "+", "+", "+", "+", "+", "+", "+", "+", "+"};
  return kAscii;
}

CellStyle StyleOf(const SectionSettings& settings) {
  return {settings.alignment, settings.left_padding, settings.right_padding};
}

LineDrawer::LineDrawer(LineSink& sink, const Glyphs& glyphs, std::span<const std::size_t> widths)
    : sink_(sink), glyphs_(glyphs), widths_(widths) {}

void LineDrawer::DrawBorder(BorderRole role) {
  const BorderPieces pieces = PiecesOf(glyphs_, role);
  line_.clear();
  line_ += pieces.left;
  for (std::size_t i = 0; i < widths_.size(); ++i) {
    if (i > 0) line_ += pieces.junction;
    Fill(line_, glyphs_.horizontal, static_cast<Columns>(widths_[i]));
  }
  line_ += pieces.right;
  line_ += kLineEnd;
  sink_.Write(line_);
}

void LineDrawer::DrawContent(std::span<const std::string_view> cells, const CellStyle& style) {
  text_widths_.clear();
  for (const std::string_view text : cells) text_widths_.push_back(width::TextWidth(text));
  DrawContent(cells, text_widths_, style);
}

void LineDrawer::DrawContent(std::span<const std::string_view> cells,
                             std::span<const std::size_t> text_widths, const CellStyle& style) {
  line_.clear();
  line_ += glyphs_.vertical;
  for (std::size_t i = 0; i < widths_.size(); ++i) {
    if (i > 0) line_ += glyphs_.vertical;
    if (i < cells.size()) {
      AppendCell(cells[i], text_widths[i], widths_[i], style);
    } else {
      AppendCell({}, 0, widths_[i], style);
    }
  }
  line_ += glyphs_.vertical;
  line_ += kLineEnd;
  sink_.Write(line_);
}

void LineDrawer::AppendCell(std::string_view text, std::size_t text_width,
                            std::size_t column_width, const CellStyle& style) {
  const Columns total = static_cast<Columns>(column_width) - static_cast<Columns>(text_width);
  const Columns left = WidthOf(style.left_padding);
  const Columns right = WidthOf(style.right_padding);
  switch (style.alignment) {
    case Alignment::kRight:
      Fill(line_, style.left_padding, total - right);
      line_ += text;
      line_ += style.right_padding;
      return;
    case Alignment::kCenter: {
      // Rounded down, so an odd free column goes to the right of the text.
      const Columns free = std::max<Columns>(0, total - left - right);
      const Columns before = free / 2;
      Fill(line_, style.left_padding, before);
      line_ += style.left_padding;
      line_ += text;
      line_ += style.right_padding;
      Fill(line_, style.right_padding, free - before);
      return;
    }
    case Alignment::kLeft:
      break;
  }
  line_ += style.left_padding;
  line_ += text;
  Fill(line_, style.right_padding, total - left);
}

namespace {

// Returns whether a line was drawn.
bool DrawBodyRow(LineDrawer& drawer, const BodyRow& row, const CellStyle& style) {
  bool drew_any = false;
  for (std::size_t j = 0; j < row.lines.size(); ++j) {
    const VisualLine& line = row.lines[j];
    if (j > 0 && AllEmpty(line)) continue;
    if (j == 0 && !row.first_line_widths.empty()) {
      drawer.DrawContent(line, row.first_line_widths, style);
    } else {
      drawer.DrawContent(line, style);
    }
    drew_any = true;
  }
  return drew_any;
}

}  // namespace

void DrawTable(LineSink& sink, const Glyphs& glyphs, std::span<const std::size_t> widths,
               std::span<const VisualLine> heading, const CellStyle& heading_style,
               BodyRows& body, const CellStyle& body_style) {
  LineDrawer drawer(sink, glyphs, widths);
  if (!heading.empty()) drawer.DrawBorder(BorderRole::kTop);
  for (const VisualLine& line : heading) drawer.DrawContent(line, heading_style);
  bool drew_any = !heading.empty();
  const std::size_t row_count = body.Count();
  if (row_count > 0) drawer.DrawBorder(BorderRole::kMiddle);
  for (std::size_t row = 0; row < row_count; ++row) {
    drew_any = DrawBodyRow(drawer, body.Row(row), body_style) || drew_any;
  }
  if (drew_any) drawer.DrawBorder(BorderRole::kBottom);
}

}  // namespace tessaline::table
