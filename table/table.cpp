#include "table/table.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "table/column_widths.h"
#include "table/width/text_width.h"

namespace tessaline::table {
namespace {

// The settings a body row is prepared with: those given, but with tabs left
// for the drawing to expand when that may wait (DefersTabs).
SectionSettings PrepareSettings(SectionSettings settings) {
  if (DefersTabs(settings)) settings.expand_tabs = false;
  return settings;
}

// The bytes of the longest padding of either section.
std::size_t LongestPadding(const SectionSettings& heading, const SectionSettings& body) {
  return std::max({heading.left_padding.size(), heading.right_padding.size(),
                   body.left_padding.size(), body.right_padding.size()});
}

}  // namespace

// The table between Prepare and Draw. Unchanged rows are read straight from
// the stored texts, with their measured widths kept (4 bytes a cell). Rows
// that preparation changed (and the rare row with a text too wide for 32
// bits) keep only their prepared cell texts, and are split into visual lines
// and measured as they are walked: to find the column widths, to count the
// bytes, and to draw them. Tabs that may wait are expanded only as lines are
// drawn. Everything drawing touches but the line buffer is had here: the
// settings, glyphs and widths it reads and the scratch space for one visual
// line.
class Table::StoredBody final : public BodyRows {
 public:
  explicit StoredBody(const Table& table)
      : table_(table),
        glyphs_(table.glyphs_),
        heading_settings_(table.heading_settings_),
        body_settings_(table.body_settings_),
        prepare_settings_(PrepareSettings(body_settings_)),
        defers_tabs_(DefersTabs(body_settings_)),
        heading_style_(StyleOf(heading_settings_)),
        body_style_(StyleOf(body_settings_)),
        columns_(LongestPadding(heading_settings_, body_settings_)),
        text_widths_(table.cell_ends_.size(), kNotKept) {}

  void Prepare() {
    MeasureHeading(table_.heading_);
    for (std::size_t r = 0; r < table_.RowCount(); ++r) PrepareAndMeasureRow(r);
    ReserveRowScratch(columns_.most_cells());
    LineCounter counter(glyphs_, columns_.widths());
    Walk(counter);
    drawn_bytes_ = counter.bytes();
  }

  std::uint64_t DrawnBytes() const { return drawn_bytes_; }

  bool Draw(LineSink& sink) {
    LineDrawer drawer(sink, glyphs_, columns_.widths());
    drawer.Reserve(columns_.text_excess(), columns_.padding_bytes());
    return Walk(drawer);
  }

  std::size_t Count() const override { return table_.RowCount(); }

  void StartRow(std::size_t row) override {
    if (next_changed_ < changed_.size() && changed_[next_changed_].row == row) {
      walker_.Start(changed_[next_changed_++].prepared.cells);
      splitting_ = true;
      return;
    }
    // Within the room Prepare made: no allocation.
    splitting_ = false;
    table_.StoredRow(row, line_texts_);
    line_widths_.clear();
    for (std::size_t c = table_.FirstCell(row); c < table_.row_ends_[row]; ++c) {
      line_widths_.push_back(text_widths_[c]);
    }
    stored_line_left_ = true;
  }

  bool NextLine(MeasuredLine& line) override {
    if (splitting_) {
      splitting_ = walker_.Next(line_texts_);
      if (!splitting_) return false;
      MeasureLine();
    } else {
      if (!stored_line_left_) return false;
      stored_line_left_ = false;
    }
    line = {line_texts_, line_widths_, defers_tabs_};
    return true;
  }

 private:
  // Marks a width too large to keep in 32 bits; its row is kept as changed.
  static constexpr std::uint32_t kNotKept = std::numeric_limits<std::uint32_t>::max();

  struct ChangedRow {
    std::size_t row;
    PreparedCells prepared;
  };

  // The heading, then the body, through `out`; false when `out` lost a line.
  bool Walk(TableLines& out) {
    next_changed_ = 0;
    return DrawTable(out, {table_.heading_.lines, heading_widths_}, heading_style_, *this,
                     body_style_);
  }

  void ReserveRowScratch(std::size_t cells) {
    line_texts_.reserve(cells);
    line_widths_.reserve(cells);
    walker_.Reserve(cells);
  }

  // Sets line_widths_ to the widths of line_texts_, as drawn. Most texts of
  // a row split into many lines are empty: they are not looked at.
  void MeasureLine() {
    line_widths_.clear();
    for (const std::string_view text : line_texts_) {
      std::size_t text_width = 0;
      if (!text.empty()) {
        text_width = defers_tabs_ ? width::ExpandedWidth(text) : width::TextWidth(text);
      }
      line_widths_.push_back(text_width);
    }
  }

  void MeasureHeading(const PreparedRow& heading) {
    for (const VisualLine& line : heading.lines) {
      const std::size_t first = heading_widths_.size();
      for (const std::string_view text : line) heading_widths_.push_back(width::TextWidth(text));
      const MeasuredLine measured{line,
                                  std::span<const std::size_t>(heading_widths_).subspan(first)};
      columns_.Widen(measured, heading_style_.left_width + heading_style_.right_width);
    }
  }

  void PrepareAndMeasureRow(std::size_t r) {
    table_.StoredRow(r, line_texts_);
    if (!PreparesUnchanged(line_texts_, prepare_settings_)) {
      KeepChanged(r, PrepareCells(line_texts_, prepare_settings_));
      return;
    }
    MeasureLine();
    const bool fits = std::all_of(line_widths_.begin(), line_widths_.end(),
                                  [](std::size_t width) { return width < kNotKept; });
    if (!fits) {
      PreparedCells as_stored;
      as_stored.cells = line_texts_;
      KeepChanged(r, std::move(as_stored));
      return;
    }
    const std::size_t first = table_.FirstCell(r);
    for (std::size_t i = 0; i < line_widths_.size(); ++i) {
      text_widths_[first + i] = static_cast<std::uint32_t>(line_widths_[i]);
    }
    WidenByLine();
  }

  // Walks the row's visual lines as drawing will, for the column widths.
  void KeepChanged(std::size_t r, PreparedCells prepared) {
    ReserveRowScratch(prepared.cells.size());
    walker_.Start(prepared.cells);
    while (walker_.Next(line_texts_)) {
      MeasureLine();
      WidenByLine();
    }
    changed_.push_back({r, std::move(prepared)});
  }

  void WidenByLine() {
    columns_.Widen({line_texts_, line_widths_, defers_tabs_},
                   body_style_.left_width + body_style_.right_width);
  }

  const Table& table_;
  const Glyphs glyphs_;
  const SectionSettings heading_settings_;
  const SectionSettings body_settings_;
  const SectionSettings prepare_settings_;  // see PrepareSettings
  const bool defers_tabs_;
  const CellStyle heading_style_;  // views into heading_settings_
  const CellStyle body_style_;     // views into body_settings_

  ColumnWidths columns_;
  std::vector<std::size_t> heading_widths_;  // as MeasuredLines has them
  std::vector<std::uint32_t> text_widths_;   // per stored cell; kNotKept when not kept
  std::vector<ChangedRow> changed_;          // ascending row numbers
  std::size_t next_changed_ = 0;
  std::uint64_t drawn_bytes_ = 0;

  // The visual line being walked, from a stored row or split off a changed one.
  VisualLine line_texts_;
  std::vector<std::size_t> line_widths_;
  bool stored_line_left_ = false;
  bool splitting_ = false;
  LineWalker walker_;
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
  row_ends_.reserve(row_ends_.size() + rows);
  cell_ends_.reserve(cell_ends_.size() + cells);
  body_text_.reserve(body_text_.size() + text_bytes);
}

void Table::Append(std::span<const std::string_view> cells) {
  for (const std::string_view cell : cells) {
    body_text_.append(cell);
    cell_ends_.push_back(body_text_.size());
  }
  row_ends_.push_back(cell_ends_.size());
}

void Table::Append(std::initializer_list<std::string_view> cells) {
  Append(std::span<const std::string_view>(cells.begin(), cells.size()));
}

std::size_t Table::FirstCell(std::size_t row) const { return row == 0 ? 0 : row_ends_[row - 1]; }

void Table::StoredRow(std::size_t row, VisualLine& out) const {
  const std::size_t first_cell = FirstCell(row);
  const std::size_t end_cell = row_ends_[row];
  out.clear();
  std::size_t begin = first_cell == 0 ? 0 : cell_ends_[first_cell - 1];
  const std::string_view text = body_text_;
  for (std::size_t c = first_cell; c < end_cell; ++c) {
    out.push_back(text.substr(begin, cell_ends_[c] - begin));
    begin = cell_ends_[c];
  }
}

void Table::Prepare() {
  prepared_.reset();
  auto prepared = std::make_unique<StoredBody>(*this);
  prepared->Prepare();
  prepared_ = std::move(prepared);
}

std::uint64_t Table::DrawnBytes() const { return prepared_ ? prepared_->DrawnBytes() : 0; }

bool Table::Draw() {
  if (!prepared_) return true;
  const bool whole = prepared_->Draw(sink_);
  prepared_.reset();
  return whole;
}

}  // namespace tessaline::table
