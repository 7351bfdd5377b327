#include "table/draw.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "table/width/tab_width.h"
#include "table/width/text_width.h"
#include "util/integer.h"

namespace tessaline::table {
namespace {

constexpr char kLineEnd = '\n';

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
  const BorderPieces pieces = PiecesOf(glyphs_, role);
  line_.clear();
  line_ += pieces.left;
  for (std::size_t i = 0; i < widths_.size(); ++i) {
    if (i > 0) line_ += pieces.junction;
    Fill(line_, glyphs_.horizontal, widths_[i]);
  }
  line_ += pieces.right;
  line_ += kLineEnd;
  return sink_.Write(line_);
}

bool LineDrawer::DrawContent(const MeasuredLine& line, const CellStyle& style) {
  line_.clear();
  line_ += glyphs_.vertical;
  for (std::size_t i = 0; i < widths_.size(); ++i) {
    if (i > 0) line_ += glyphs_.vertical;
    const std::string_view text = TextAt(line, i);
    const CellFill fill = FillOf(WidthAt(line, i), widths_[i], style);
    Fill(line_, style.left_padding, fill.before);
    if (line.expand_tabs) {
      width::AppendExpandingTabs(text, line_);
    } else {
      line_ += text;
    }
    Fill(line_, style.right_padding, fill.after);
  }
  line_ += glyphs_.vertical;
  line_ += kLineEnd;
  return sink_.Write(line_);
}

LineCounter::LineCounter(const Glyphs& glyphs, std::span<const std::size_t> widths)
    : glyphs_(glyphs), widths_(widths) {}

void LineCounter::Add(std::uint64_t bytes) { bytes_ = util::SaturatingAdd(bytes_, bytes); }

bool LineCounter::DrawBorder(BorderRole role) {
  const BorderPieces pieces = PiecesOf(glyphs_, role);
  Add(pieces.left.size());
  Add(pieces.right.size());
  Add(1);
  for (std::size_t i = 0; i < widths_.size(); ++i) {
    if (i > 0) Add(pieces.junction.size());
    Add(util::SaturatingMultiply<std::uint64_t>(widths_[i], glyphs_.horizontal.size()));
  }
  return true;
}

bool LineCounter::DrawContent(const MeasuredLine& line, const CellStyle& style) {
  // The whole table's bytes may be more than memory holds on a 32-bit
  // machine: they are counted in 64 bits.
  using Bytes = std::uint64_t;
  // One vertical glyph more than there are columns, and at least two.
  const Bytes verticals = std::max<Bytes>(Bytes{widths_.size()} + 1, 2);
  Add(util::SaturatingMultiply<Bytes>(verticals, glyphs_.vertical.size()));
  Add(1);
  for (std::size_t i = 0; i < widths_.size(); ++i) {
    const std::string_view text = TextAt(line, i);
    const CellFill fill = FillOf(WidthAt(line, i), widths_[i], style);
    Add(util::SaturatingMultiply<Bytes>(fill.before, style.left_padding.size()));
    Add(line.expand_tabs ? width::ExpandedBytes(text) : text.size());
    Add(util::SaturatingMultiply<Bytes>(fill.after, style.right_padding.size()));
  }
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

bool DrawTable(TableLines& out, MeasuredLines heading, const CellStyle& heading_style,
               BodyRows& body, const CellStyle& body_style) {
  if (!heading.lines.empty() && !out.DrawBorder(BorderRole::kTop)) return false;
  std::size_t first_width = 0;
  for (const VisualLine& line : heading.lines) {
    const MeasuredLine measured{line, heading.text_widths.subspan(first_width, line.size())};
    if (!out.DrawContent(measured, heading_style)) return false;
    first_width += line.size();
  }
  const std::size_t row_count = body.Count();
  if (row_count > 0 && !out.DrawBorder(BorderRole::kMiddle)) return false;
  for (std::size_t row = 0; row < row_count; ++row) {
    if (!DrawBodyRow(out, body, row, body_style)) return false;
  }
  // Whatever was drawn is closed: the top border comes with heading lines,
  // the line under the heading with body rows.
  if (!heading.lines.empty() || row_count > 0) return out.DrawBorder(BorderRole::kBottom);
  return true;
}

}  // namespace tessaline::table
