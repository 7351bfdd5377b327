// Drawing a table: each line composed whole from its pieces and handed to
// the sink, or its bytes counted, from one description of those pieces.

#include "table/draw.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "table/width/tab_expansion.h"
#include "table/width/text_width.h"
#include "util/integer.h"

namespace tessaline::table {
namespace {

constexpr std::string_view kLineEnd = "\n";

// Signed, since a text wider than its room gives a negative free space.
using Columns = long long;

void Fill(std::string& out, std::string_view piece, std::size_t count) {
  // Most of a line is padding, one blank a column: one append, not one per
  // column, keeps drawing cheap beside the line's write.
  if (piece.size() == 1) {
    out.append(count, piece.front());
    return;
  }
  for (std::size_t i = 0; i < count; ++i) out.append(piece);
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

// A formatted cell is its left padding `before` times, its text, and its
// right padding `after` times.
struct CellFill {
  std::size_t before;
  std::size_t after;
};

std::size_t NotBelowZero(Columns columns) {
  return columns > 0 ? static_cast<std::size_t>(columns) : 0;
}

CellFill FillOf(std::size_t text_width, std::size_t column_width, const CellStyle& style) {
  const Columns total = static_cast<Columns>(column_width) - static_cast<Columns>(text_width);
  const auto left = static_cast<Columns>(style.left_width);
  const auto right = static_cast<Columns>(style.right_width);
  switch (style.alignment) {
    case Alignment::kRight:
      return {NotBelowZero(total - right), 1};
    case Alignment::kCenter: {
      // Rounded down, so an odd free column goes to the right of the text.
      const Columns free = std::max<Columns>(0, total - left - right);
      const Columns before = free / 2;
      return {NotBelowZero(before + 1), NotBelowZero(free - before + 1)};
    }
    case Alignment::kLeft:
      break;
  }
  return {1, NotBelowZero(total - left)};
}

// The text of the cell at `column` of a line; a line short of cells has empty ones.
std::string_view TextAt(const MeasuredLine& line, std::size_t column) {
  return column < line.texts.size() ? line.texts[column] : std::string_view();
}

std::size_t WidthAt(const MeasuredLine& line, std::size_t column) {
  return column < line.texts.size() ? line.text_widths[column] : 0;
}

// The pieces of the table's lines, in the order they are written, handed to
// `out`: Piece(text) once, Repeat(text, count) `count` times over and
// Text(text, tabs) as drawn. LineDrawer writes them and LineCounter counts
// them, so the two cannot disagree on a line.
template <typename Out>
void LayOutBorder(const Glyphs& glyphs, std::span<const std::size_t> widths, BorderRole role,
                  Out& out) {
  const BorderPieces pieces = PiecesOf(glyphs, role);
  out.Piece(pieces.left);
  for (std::size_t i = 0; i < widths.size(); ++i) {
    if (i > 0) out.Piece(pieces.junction);
    out.Repeat(glyphs.horizontal, widths[i]);
  }
  out.Piece(pieces.right);
  out.Piece(kLineEnd);
}

template <typename Out>
void LayOutContent(const Glyphs& glyphs, std::span<const std::size_t> widths,
                   const MeasuredLine& line, const CellStyle& style, Out& out) {
  out.Piece(glyphs.vertical);
  for (std::size_t i = 0; i < widths.size(); ++i) {
    if (i > 0) out.Piece(glyphs.vertical);
    const CellFill fill = FillOf(WidthAt(line, i), widths[i], style);
    out.Repeat(style.left_padding, fill.before);
    out.Text(TextAt(line, i), line.tabs);
    out.Repeat(style.right_padding, fill.after);
  }
  out.Piece(glyphs.vertical);
  out.Piece(kLineEnd);
}

// The pieces appended to a line being composed.
struct LineText {
  void Piece(std::string_view piece) { line += piece; }
  void Repeat(std::string_view piece, std::size_t count) { Fill(line, piece, count); }
  void Text(std::string_view text, width::TabExpansion tabs) {
    width::AppendDrawn(text, tabs, line);
  }
  std::string& line;
};

// The pieces' bytes added up. The whole table's bytes may be more than
// memory holds on a 32-bit machine: they are counted in 64 bits.
struct LineBytes {
  void Piece(std::string_view piece) { Add(piece.size()); }
  void Repeat(std::string_view piece, std::size_t count) {
    Add(util::SaturatingMultiply<std::uint64_t>(count, piece.size()));
  }
  void Text(std::string_view text, width::TabExpansion tabs) { Add(width::DrawnBytes(text, tabs)); }
  void Add(std::uint64_t more) { bytes = util::SaturatingAdd(bytes, more); }
  std::uint64_t& bytes;
};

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
  // one glyph more than it has columns, and a line feed. Saturated sums are
  // too many bytes to be had, as they should be.
  using util::SaturatingAdd;
  using util::SaturatingMultiply;
  std::size_t bytes =
      SaturatingAdd(SaturatingMultiply(widths_.size() + 1, glyph_bytes), std::size_t{1});
  for (std::size_t i = 0; i < widths_.size(); ++i) {
    const std::size_t excess = i < text_excess.size() ? text_excess[i] : 0;
    const std::size_t cell = SaturatingAdd(
        SaturatingMultiply(SaturatingAdd(widths_[i], std::size_t{2}), padding_bytes), excess);
    bytes = SaturatingAdd(bytes, std::max(cell, SaturatingMultiply(widths_[i], glyph_bytes)));
  }
  if (bytes > line_.max_size()) throw std::bad_alloc();
  line_.reserve(bytes);
}

bool LineDrawer::DrawBorder(BorderRole role) {
  line_.clear();
  LineText text{line_};
  LayOutBorder(glyphs_, widths_, role, text);
  return sink_.Write(line_);
}

bool LineDrawer::DrawContent(const MeasuredLine& line, const CellStyle& style) {
  line_.clear();
  LineText text{line_};
  LayOutContent(glyphs_, widths_, line, style, text);
  return sink_.Write(line_);
}

LineCounter::LineCounter(const Glyphs& glyphs, std::span<const std::size_t> widths)
    : glyphs_(glyphs), widths_(widths) {}

bool LineCounter::DrawBorder(BorderRole role) {
  LineBytes bytes{bytes_};
  LayOutBorder(glyphs_, widths_, role, bytes);
  return true;
}

bool LineCounter::DrawContent(const MeasuredLine& line, const CellStyle& style) {
  LineBytes bytes{bytes_};
  LayOutContent(glyphs_, widths_, line, style, bytes);
  return true;
}

namespace {

bool DrawBodyRow(TableLines& out, BodyRows& body, std::size_t row, const CellStyle& style) {
  body.StartRow(row);
  MeasuredLine line;
  for (bool first = true; body.NextLine(line); first = false) {
    if (!LeavesOut(first, line.texts) && !out.DrawContent(line, style)) return false;
  }
  return true;
}

}  // namespace

bool LeavesOut(bool first_of_row, std::span<const std::string_view> texts) {
  return !first_of_row &&
         std::all_of(texts.begin(), texts.end(), [](std::string_view t) { return t.empty(); });
}

Delivery DrawTable(TableLines& out, MeasuredLines heading, const CellStyle& heading_style,
                   BodyRows& body, const CellStyle& body_style) {
  constexpr Delivery kCutShort = Delivery::kCutShort;
  if (!heading.lines.empty() && !out.DrawBorder(BorderRole::kTop)) return kCutShort;
  std::size_t first_width = 0;
  for (const VisualLine& line : heading.lines) {
    const MeasuredLine measured{line, heading.text_widths.subspan(first_width, line.size())};
    if (!out.DrawContent(measured, heading_style)) return kCutShort;
    first_width += line.size();
  }
  const std::size_t row_count = body.Count();
  if (row_count > 0 && !out.DrawBorder(BorderRole::kMiddle)) return kCutShort;
  for (std::size_t row = 0; row < row_count; ++row) {
    if (!DrawBodyRow(out, body, row, body_style)) return kCutShort;
  }
  // Whatever was drawn is closed: the top border comes with heading lines,
  // the line under the heading with body rows.
  const bool closed =
      (heading.lines.empty() && row_count == 0) || out.DrawBorder(BorderRole::kBottom);
  return closed ? Delivery::kWhole : kCutShort;
}

}  // namespace tessaline::table
