#include "table/table.h"

#include <algorithm>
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

// The table between Prepare and Draw. Unchanged rows are read straight from
// the stored texts, with their measured widths kept (4 bytes a cell); only
// rows that preparation changed, and the rare row with a text too wide for 32
// bits, keep a prepared row and its widths. Everything drawing touches is
// had here, before the first line is written: the settings, glyphs and
// widths it reads, the line buffer and the scratch space for one stored row.
class Table::StoredBody final : public BodyRows {
 public:
  StoredBody(const Table& table, LineSink& sink)
      : table_(table),
        sink_(sink),
        glyphs_(table.glyphs_),
        heading_settings_(table.heading_settings_),
        body_settings_(table.body_settings_),
        heading_style_(StyleOf(heading_settings_)),
        body_style_(StyleOf(body_settings_)),
        text_widths_(table.cell_ends_.size(), kNotKept) {}

  void Prepare() {
    MeasureHeading(table_.heading_);
    for (std::size_t r = 0; r < table_.RowCount(); ++r) PrepareAndMeasureRow(r);
    drawer_.emplace(sink_, glyphs_, widths_);
    const std::size_t padding_bytes =
        std::max({heading_settings_.left_padding.size(), heading_settings_.right_padding.size(),
                  body_settings_.left_padding.size(), body_settings_.right_padding.size()});
    drawer_->Reserve(text_bytes_, padding_bytes);
    lines_.resize(1);
    lines_.front().reserve(most_cells_);
    measured_.reserve(most_cells_);
  }

  void Draw() {
    next_changed_ = 0;
    DrawTable(*drawer_, {table_.heading_.lines, heading_widths_}, heading_style_, *this,
              body_style_);
  }

  std::size_t Count() const override { return table_.RowCount(); }

  MeasuredLines Row(std::size_t row) override {
    if (next_changed_ < changed_.size() && changed_[next_changed_].row == row) {
      const ChangedRow& changed = changed_[next_changed_++];
      return {changed.prepared.lines, changed.text_widths};
    }
    // Within the room Prepare made: no allocation.
    table_.StoredRow(row, lines_.front());
    measured_.clear();
    for (std::size_t c = table_.FirstCell(row); c < table_.row_ends_[row]; ++c) {
      measured_.push_back(text_widths_[c]);
    }
    return {lines_, measured_};
  }

 private:
  // Marks a width too large to keep in 32 bits; its row is kept as changed.
  static constexpr std::uint32_t kNotKept = std::numeric_limits<std::uint32_t>::max();

  struct ChangedRow {
    std::size_t row;
    PreparedRow prepared;
    std::vector<std::size_t> text_widths;  // as MeasuredLines has them
  };

  std::size_t PaddingWidth(const CellStyle& style) const {
    return style.left_width + style.right_width;
  }

  // Measures every text of `lines` into `text_widths` (appended) and widens
  // the columns and the longest text of each column by them.
  void MeasureLines(std::span<const VisualLine> lines, const CellStyle& style,
                    std::vector<std::size_t>& text_widths) {
    for (const VisualLine& line : lines) {
      const std::size_t first = text_widths.size();
      for (const std::string_view text : line) text_widths.push_back(width::TextWidth(text));
      Widen(line, std::span<const std::size_t>(text_widths).subspan(first), style);
    }
  }

  void Widen(const VisualLine& line, std::span<const std::size_t> text_widths,
             const CellStyle& style) {
    WidenColumns(text_widths, PaddingWidth(style), widths_);
    if (text_bytes_.size() < line.size()) text_bytes_.resize(line.size(), 0);
    for (std::size_t i = 0; i < line.size(); ++i) {
      text_bytes_[i] = std::max(text_bytes_[i], line[i].size());
    }
    most_cells_ = std::max(most_cells_, line.size());
  }

  void MeasureHeading(const PreparedRow& heading) {
    MeasureLines(heading.lines, heading_style_, heading_widths_);
  }

  void PrepareAndMeasureRow(std::size_t r) {
    table_.StoredRow(r, cells_);
    std::optional<PreparedRow> row;
    if (!PreparesUnchanged(cells_, body_settings_)) {
      row = PrepareRow(cells_, body_settings_);
      if (IsUnchanged(*row, cells_)) row.reset();
    }
    if (row) {
      KeepChanged(r, std::move(*row));
      return;
    }
    measured_.clear();
    bool fits = true;
    for (const std::string_view text : cells_) {
      measured_.push_back(width::TextWidth(text));
      fits = fits && measured_.back() < kNotKept;
    }
    if (!fits) {
      PreparedRow as_stored;
      as_stored.lines.push_back(cells_);
      KeepChanged(r, std::move(as_stored));
      return;
    }
    const std::size_t first = table_.FirstCell(r);
    for (std::size_t i = 0; i < measured_.size(); ++i) {
      text_widths_[first + i] = static_cast<std::uint32_t>(measured_[i]);
    }
    Widen(cells_, measured_, body_style_);
  }

  void KeepChanged(std::size_t r, PreparedRow row) {
    std::vector<std::size_t> text_widths;
    MeasureLines(row.lines, body_style_, text_widths);
    changed_.push_back({r, std::move(row), std::move(text_widths)});
  }

  const Table& table_;
  LineSink& sink_;
  const Glyphs glyphs_;
  const SectionSettings heading_settings_;
  const SectionSettings body_settings_;
  const CellStyle heading_style_;  // views into heading_settings_
  const CellStyle body_style_;     // views into body_settings_

  std::vector<std::size_t> heading_widths_;  // as MeasuredLines has them
  std::vector<std::uint32_t> text_widths_;   // per stored cell; kNotKept when not kept
  std::vector<ChangedRow> changed_;          // ascending row numbers
  std::size_t next_changed_ = 0;

  std::vector<std::size_t> widths_;      // the column widths
  std::vector<std::size_t> text_bytes_;  // the longest text of each column, in bytes
  std::size_t most_cells_ = 0;           // the most cells of any line
  std::optional<LineDrawer> drawer_;

  VisualLine cells_;
  std::vector<VisualLine> lines_;
  std::vector<std::size_t> measured_;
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
  auto prepared = std::make_unique<StoredBody>(*this, sink_);
  prepared->Prepare();
  prepared_ = std::move(prepared);
}

void Table::Draw() {
  if (!prepared_) return;
  prepared_->Draw();
  prepared_.reset();
}

void Table::Render() {
  Prepare();
  Draw();
}

}  // namespace tessaline::table
