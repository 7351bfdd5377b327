#include "table/draw.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "table/width/text_width.h"

namespace tessaline::table {
namespace {

constexpr char kLineEnd = '\n';

// Signed, since a text wider than its room gives a negative free space.
using Columns = long long;

// A sum or product of byte counts that stops at the largest value instead
// of wrapping, so an impossible size stays impossible.
std::size_t SaturatingAdd(std::size_t a, std::size_t b) {
  return a > SIZE_MAX - b ? SIZE_MAX : a + b;
}
std::size_t SaturatingMultiply(std::size_t a, std::size_t b) {
  return b != 0 && a > SIZE_MAX / b ? SIZE_MAX : a * b;
}

void Fill(std::string& out, std::string_view piece, Columns count) {
  for (Columns i = 0; i < count; ++i) out.append(piece);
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

CellStyle::CellStyle(Alignment align, std::string_view left, std::string_view right)
    : alignment(align),
      left_padding(left),
      right_padding(right),
      left_width(width::TextWidth(left)),
      right_width(width::TextWidth(right)) {}

CellStyle StyleOf(const SectionSettings& settings) {
  return CellStyle(settings.alignment, settings.left_padding, settings.right_padding);
}

LineDrawer::LineDrawer(LineSink& sink, const Glyphs& glyphs, std::span<const std::size_t> widths)
    : sink_(sink), glyphs_(glyphs), widths_(widths) {}

void LineDrawer::Reserve(std::span<const std::size_t> text_excess, std::size_t padding_bytes) {
  const Glyphs& g = glyphs_;
  std::size_t glyph_bytes = 0;
  for (const std::string* glyph :
       {&g.horizontal, &g.vertical, &g.top_left, &g.top_junction, &g.top_right, &g.middle_left,
        &g.cross, &g.middle_right, &g.bottom_left, &g.bottom_junction, &g.bottom_right}) {
    glyph_bytes = std::max(glyph_bytes, glyph->size());
  }
  // A border line repeats the horizontal glyph W times per column. A cell of
  // a content line holds its text t and at most W - w(t) + 2 paddings (a
  // centred cell: the fill on each side and the two paddings themselves), so
  // at most (W + 2) paddings' bytes plus the text's excess. Either line has
  // one glyph more than it has columns, and a line feed.
  std::size_t bytes = SaturatingAdd(SaturatingMultiply(widths_.size() + 1, glyph_bytes), 1);
  for (std::size_t i = 0; i < widths_.size(); ++i) {
    const std::size_t excess = i < text_excess.size() ? text_excess[i] : 0;
    const std::size_t cell =
        SaturatingAdd(SaturatingMultiply(SaturatingAdd(widths_[i], 2), padding_bytes), excess);
    bytes = SaturatingAdd(bytes, std::max(cell, SaturatingMultiply(widths_[i], glyph_bytes)));
  }
  if (bytes > line_.max_size()) throw std::bad_alloc();
  line_.reserve(bytes);
}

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

void LineDrawer::AppendCell(std::string_view text, std::size_t text_width, std::size_t column_width,
                            const CellStyle& style) {
  const Columns total = static_cast<Columns>(column_width) - static_cast<Columns>(text_width);
  const auto left = static_cast<Columns>(style.left_width);
  const auto right = static_cast<Columns>(style.right_width);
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
bool DrawBodyRow(LineDrawer& drawer, BodyRows& body, std::size_t row, const CellStyle& style) {
  bool drew_any = false;
  body.StartRow(row);
  MeasuredLine line;
  for (bool first = true; body.NextLine(line); first = false) {
    if (LeavesOut(first, line.texts)) continue;
    drawer.DrawContent(line.texts, line.text_widths, style);
    drew_any = true;
  }
  return drew_any;
}

}  // namespace

bool LeavesOut(bool first_of_row, std::span<const std::string_view> texts) {
  return !first_of_row &&
         std::all_of(texts.begin(), texts.end(), [](std::string_view t) { return t.empty(); });
}

void DrawTable(LineDrawer& drawer, MeasuredLines heading, const CellStyle& heading_style,
               BodyRows& body, const CellStyle& body_style) {
  if (!heading.lines.empty()) drawer.DrawBorder(BorderRole::kTop);
  std::size_t first_width = 0;
  for (const VisualLine& line : heading.lines) {
    drawer.DrawContent(line, heading.text_widths.subspan(first_width, line.size()), heading_style);
    first_width += line.size();
  }
  bool drew_any = !heading.lines.empty();
  const std::size_t row_count = body.Count();
  if (row_count > 0) drawer.DrawBorder(BorderRole::kMiddle);
  for (std::size_t row = 0; row < row_count; ++row) {
    drew_any = DrawBodyRow(drawer, body, row, body_style) || drew_any;
  }
  if (drew_any) drawer.DrawBorder(BorderRole::kBottom);
}

}  // namespace tessaline::table
