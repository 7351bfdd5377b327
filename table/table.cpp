// The table: a heading prepared when it is set, and a body prepared, counted
// and drawn in three walks over its rows, with what drawing needs had before
// its first line.

#include "table/table.h"

#include <algorithm>
#include <utility>

#include "table/body_walker.h"
#include "table/column_widths.h"
#include "table/prepared_body.h"
#include "table/width/text_width.h"

namespace tessaline::table {
namespace {

// The bytes of the longest padding of either section.
std::size_t LongestPadding(const SectionSettings& heading, const SectionSettings& body) {
  return std::max({heading.left_padding.size(), heading.right_padding.size(),
                   body.left_padding.size(), body.right_padding.size()});
}

}  // namespace

// Everything drawing reads, had when the table is prepared: the settings,
// glyphs and styles as they were then, the heading's widths, the column
// widths, the prepared body and the walker with its room; Draw adds only the
// line buffer.
class Table::Rendering {
 public:
  Rendering(const Table& table, RowSource& rows)
      : glyphs_(table.glyphs_),
        heading_settings_(table.heading_settings_),
        body_settings_(table.body_settings_),
        heading_style_(StyleOf(heading_settings_)),
        body_style_(StyleOf(body_settings_)),
        heading_(table.heading_),
        columns_(LongestPadding(heading_settings_, body_settings_)),
        body_(MeasureHeadingThen(rows)),
        walker_(rows, body_, columns_.most_cells()) {
    LineCounter counter(glyphs_, columns_.widths());
    (void)Walk(counter);
    drawn_bytes_ = counter.bytes();
  }

  std::uint64_t DrawnBytes() const { return drawn_bytes_; }

  Delivery Draw(LineSink& sink) {
    LineDrawer drawer(sink, glyphs_, columns_.widths());
    drawer.Reserve(columns_.text_excess(), columns_.padding_bytes());
    return Walk(drawer);
  }

 private:
  // Measures the heading, so that its lines widen the columns before the
  // body's do, then prepares the body.
  PreparedBody MeasureHeadingThen(RowSource& rows) {
    const std::size_t padding = heading_style_.left_width + heading_style_.right_width;
    for (const VisualLine& line : heading_.lines) {
      const std::size_t first = heading_widths_.size();
      for (const std::string_view text : line) heading_widths_.push_back(width::TextWidth(text));
      columns_.Widen({line, std::span<const std::size_t>(heading_widths_).subspan(first)}, padding);
    }
    return PreparedBody(rows, body_settings_, body_style_.left_width + body_style_.right_width,
                        columns_);
  }

  Delivery Walk(TableLines& out) {
    walker_.Rewind();
    return DrawTable(out, {heading_.lines, heading_widths_}, heading_style_, walker_, body_style_);
  }

  const Glyphs glyphs_;
  const SectionSettings heading_settings_;
  const SectionSettings body_settings_;
  const CellStyle heading_style_;  // views into heading_settings_
  const CellStyle body_style_;     // views into body_settings_
  const PreparedRow& heading_;
  std::vector<std::size_t> heading_widths_;  // as MeasuredLines has them
  ColumnWidths columns_;
  PreparedBody body_;
  BodyWalker walker_;
  std::uint64_t drawn_bytes_ = 0;
};

Table::Table(LineSink& sink)
    : sink_(sink),
      glyphs_(AsciiGlyphs()),
      heading_settings_(DefaultHeadingSettings()),
      body_settings_(DefaultBodySettings()) {}

Table::~Table() = default;

void Table::SetHeadings(std::span<const std::string_view> headings) {
  heading_texts_.assign(headings.begin(), headings.end());
  const std::vector<std::string_view> views(heading_texts_.begin(), heading_texts_.end());
  heading_ = PrepareRow(views, heading_settings_);
}

void Table::SetHeadings(std::initializer_list<std::string_view> headings) {
  SetHeadings(std::span<const std::string_view>(headings.begin(), headings.size()));
}

void Table::Reserve(std::size_t rows, std::size_t cells, std::size_t text_bytes) {
  stored_rows_.Reserve(rows, cells, text_bytes);
}

void Table::Append(std::span<const std::string_view> cells) { stored_rows_.Append(cells); }

void Table::Append(std::initializer_list<std::string_view> cells) {
  Append(std::span<const std::string_view>(cells.begin(), cells.size()));
}

void Table::Prepare() {
  rendering_.reset();
  rendering_ = std::make_unique<Rendering>(*this, *body_);
}

std::uint64_t Table::DrawnBytes() const { return rendering_ ? rendering_->DrawnBytes() : 0; }

Delivery Table::Draw() {
  if (!rendering_) return Delivery::kWhole;
  const Delivery delivery = rendering_->Draw(sink_);
  rendering_.reset();
  return delivery;
}

}  // namespace tessaline::table
