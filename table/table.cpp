#include "table/table.h"

#include <utility>

namespace tessaline::table {
namespace {

// True when preparation left the row as one visual line of exactly the given
// texts; such a row needs no storage of its own while rendering.
bool IsUnchanged(const PreparedRow& row, std::span<const std::string_view> cells) {
  if (!row.texts.empty() || row.lines.size() != 1) return false;
  const VisualLine& line = row.lines.front();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (line[i].data() != cells[i].data() || line[i].size() != cells[i].size()) return false;
  }
  return true;
}

}  // namespace

// The body during rendering: unchanged rows are read straight from the stored
// texts; only rows that preparation changed keep a prepared row.
class Table::StoredBody final : public BodyRows {
 public:
  explicit StoredBody(const Table& table) : table_(table) {}

  // Prepares every row once and returns the column widths.
  std::vector<std::size_t> PrepareAndMeasure(const PreparedRow& heading,
                                             const SectionSettings& heading_settings,
                                             const SectionSettings& body_settings) {
    std::vector<std::size_t> widths;
    const std::size_t heading_padding = PaddingWidth(heading_settings);
    for (const VisualLine& line : heading.lines) WidenColumns(line, heading_padding, widths);
    const std::size_t body_padding = PaddingWidth(body_settings);
    for (std::size_t r = 0; r < table_.RowCount(); ++r) {
      table_.StoredRow(r, scratch_line_);
      const VisualLine& cells = scratch_line_;
      if (PreparesUnchanged(cells, body_settings)) {
        WidenColumns(cells, body_padding, widths);
        continue;
      }
      PreparedRow row = PrepareRow(cells, body_settings);
      for (const VisualLine& line : row.lines) WidenColumns(line, body_padding, widths);
      if (!IsUnchanged(row, cells)) changed_.emplace_back(r, std::move(row));
    }
    return widths;
  }

  std::size_t Count() const override { return table_.RowCount(); }

  std::span<const VisualLine> Lines(std::size_t row) override {
    if (next_changed_ < changed_.size() && changed_[next_changed_].first == row) {
      return changed_[next_changed_++].second.lines;
    }
    scratch_.resize(1);
    table_.StoredRow(row, scratch_.front());
    return scratch_;
  }

 private:
  const Table& table_;
  std::vector<std::pair<std::size_t, PreparedRow>> changed_;  // ascending row numbers
  std::size_t next_changed_ = 0;
  std::vector<VisualLine> scratch_;
  VisualLine scratch_line_;
};

Table::Table(LineSink& sink)
    : sink_(sink),
      glyphs_(AsciiGlyphs()),
      heading_settings_(DefaultHeadingSettings()),
      body_settings_(DefaultBodySettings()) {}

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

void Table::StoredRow(std::size_t row, VisualLine& out) const {
  const std::size_t first_cell = row == 0 ? 0 : row_ends_[row - 1];
  const std::size_t end_cell = row_ends_[row];
  out.clear();
  std::size_t begin = first_cell == 0 ? 0 : cell_ends_[first_cell - 1];
  const std::string_view text = body_text_;
  for (std::size_t c = first_cell; c < end_cell; ++c) {
    out.push_back(text.substr(begin, cell_ends_[c] - begin));
    begin = cell_ends_[c];
  }
}

void Table::Render() {
  StoredBody body(*this);
  const std::vector<std::size_t> widths =
      body.PrepareAndMeasure(heading_, heading_settings_, body_settings_);
  DrawTable(sink_, glyphs_, widths, heading_.lines, StyleOf(heading_settings_), body,
            StyleOf(body_settings_));
}

}  // namespace tessaline::table
