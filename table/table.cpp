#include "table/table.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "table/width/text_width.h"

namespace tessaline::table {
namespace {

// True when preparation left the row as one visual line of exactly the given
// texts (a trim that found nothing to remove, say).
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
// texts, with the widths measured for the column widths kept (4 bytes a cell)
// so that drawing does not measure them again; only rows that preparation
// changed keep a prepared row.
class Table::StoredBody final : public BodyRows {
 public:
  explicit StoredBody(const Table& table)
      : table_(table), text_widths_(table.cell_ends_.size(), kNotKept) {}

  // Prepares every row once and returns the column widths.
  std::vector<std::size_t> PrepareAndMeasure(const PreparedRow& heading,
                                             const SectionSettings& heading_settings,
                                             const SectionSettings& body_settings) {
    std::vector<std::size_t> widths;
    const std::size_t heading_padding = PaddingWidth(heading_settings);
    for (const VisualLine& line : heading.lines) WidenColumns(line, heading_padding, widths);
    const std::size_t body_padding = PaddingWidth(body_settings);
    for (std::size_t r = 0; r < table_.RowCount(); ++r) {
      PrepareAndMeasureRow(r, body_settings, body_padding, widths);
    }
    return widths;
  }

  std::size_t Count() const override { return table_.RowCount(); }

  BodyRow Row(std::size_t row) override {
    if (next_changed_ < changed_.size() && changed_[next_changed_].first == row) {
      return {changed_[next_changed_++].second.lines, {}};
    }
    lines_.resize(1);
    table_.StoredRow(row, lines_.front());
    return {lines_, KeptWidths(row)};
  }

 private:
  // Marks a width too large to keep in 32 bits; such a text is measured again.
  static constexpr std::uint32_t kNotKept = std::numeric_limits<std::uint32_t>::max();

  void PrepareAndMeasureRow(std::size_t r, const SectionSettings& settings,
                            std::size_t padding_width, std::vector<std::size_t>& widths) {
    table_.StoredRow(r, cells_);
    std::optional<PreparedRow> row;
    if (!PreparesUnchanged(cells_, settings)) {
      row = PrepareRow(cells_, settings);
      if (IsUnchanged(*row, cells_)) row.reset();
    }
    if (row) {
      for (const VisualLine& line : row->lines) WidenColumns(line, padding_width, widths);
      changed_.emplace_back(r, std::move(*row));
    } else {
      MeasureUnchanged(r);
      WidenColumns(measured_, padding_width, widths);
    }
  }

  // Measures cells_ (row `row`) into measured_ and keeps the widths.
  void MeasureUnchanged(std::size_t row) {
    measured_.clear();
    const std::size_t first = table_.FirstCell(row);
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      measured_.push_back(width::TextWidth(cells_[i]));
      if (measured_.back() < kNotKept) {
        text_widths_[first + i] = static_cast<std::uint32_t>(measured_.back());
      }
    }
  }

  std::span<const std::size_t> KeptWidths(std::size_t row) {
    measured_.clear();
    for (std::size_t c = table_.FirstCell(row); c < table_.row_ends_[row]; ++c) {
      if (text_widths_[c] == kNotKept) return {};
      measured_.push_back(text_widths_[c]);
    }
    return measured_;
  }

  const Table& table_;
  std::vector<std::uint32_t> text_widths_;  // per stored cell; kNotKept when not kept
  std::vector<std::pair<std::size_t, PreparedRow>> changed_;  // ascending row numbers
  std::size_t next_changed_ = 0;
  VisualLine cells_;
  std::vector<VisualLine> lines_;
  std::vector<std::size_t> measured_;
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

void Table::Render() {
  StoredBody body(*this);
  const std::vector<std::size_t> widths =
      body.PrepareAndMeasure(heading_, heading_settings_, body_settings_);
  DrawTable(sink_, glyphs_, widths, heading_.lines, StyleOf(heading_settings_), body,
            StyleOf(body_settings_));
}

}  // namespace tessaline::table
