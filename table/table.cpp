#include "table/table.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "table/width/text_width.h"

namespace tessaline::table {
namespace {

constexpr char kLineFeed = '\n';

// True when preparation left the cells as they were and none holds a line
// feed, so the row is one visual line of exactly the given texts (a trim
// that found nothing to remove, say). A row of no cells has no line at all.
bool IsUnchanged(const PreparedCells& prepared, std::span<const std::string_view> cells) {
  if (cells.empty()) return false;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const std::string_view text = prepared.cells[i];
    if (text.data() != cells[i].data() || text.size() != cells[i].size() ||
        text.find(kLineFeed) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

// The bytes a text has beyond `padding_bytes` for each of its columns (none
// when it has fewer): a cell's text and paddings take at most this many bytes
// more than the paddings of a cell as wide, and empty, would.
std::size_t ExcessBytes(std::size_t text_bytes, std::size_t text_width, std::size_t padding_bytes) {
  if (padding_bytes == 0) return text_bytes;
  if (text_width > text_bytes / padding_bytes) return 0;
  return text_bytes - text_width * padding_bytes;
}

}  // namespace

// The table between Prepare and Draw. Unchanged rows are read straight from
// the stored texts, with their measured widths kept (4 bytes a cell). Rows
// that preparation changed (and the rare row with a text too wide for 32
// bits) keep only their prepared cell texts, and are split into visual lines
// and measured as they are walked, once to find the column widths and again
// to draw them: a cell of many line feeds costs no memory per line.
// Everything drawing touches is had here, before the first line is written:
// the settings, glyphs and widths it reads, the line buffer and the scratch
// space for one visual line.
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
        padding_bytes_(
            std::max({heading_settings_.left_padding.size(), heading_settings_.right_padding.size(),
                      body_settings_.left_padding.size(), body_settings_.right_padding.size()})),
        text_widths_(table.cell_ends_.size(), kNotKept) {}

  void Prepare() {
    MeasureHeading(table_.heading_);
    for (std::size_t r = 0; r < table_.RowCount(); ++r) PrepareAndMeasureRow(r);
    drawer_.emplace(sink_, glyphs_, widths_);
    drawer_->Reserve(text_excess_, padding_bytes_);
    ReserveRowScratch(most_cells_);
  }

  // The lines Draw will write, borders included; see Table::DrawnColumns.
  std::size_t LinesToDraw() const {
    const std::size_t heading_lines = table_.heading_.lines.size();
    const std::size_t borders = (heading_lines > 0 ? 1u : 0u) + (table_.RowCount() > 0 ? 1u : 0u) +
                                (heading_lines + body_lines_ > 0 ? 1u : 0u);
    return heading_lines + body_lines_ + borders;
  }

  std::uint64_t LineColumns() const {
    std::uint64_t columns = widths_.size() + 1;  // the vertical glyphs
    for (const std::size_t width : widths_) columns += width;
    return columns;
  }

  void Draw() {
    next_changed_ = 0;
    DrawTable(*drawer_, {table_.heading_.lines, heading_widths_}, heading_style_, *this,
              body_style_);
  }

  std::size_t Count() const override { return table_.RowCount(); }

  void StartRow(std::size_t row) override {
    if (next_changed_ < changed_.size() && changed_[next_changed_].row == row) {
      StartSplitting(changed_[next_changed_++].prepared.cells);
      return;
    }
    // Within the room Prepare made: no allocation.
    table_.StoredRow(row, line_texts_);
    line_widths_.clear();
    for (std::size_t c = table_.FirstCell(row); c < table_.row_ends_[row]; ++c) {
      line_widths_.push_back(text_widths_[c]);
    }
    stored_line_left_ = true;
  }

  bool NextLine(MeasuredLine& line) override {
    if (splitting_) return NextSplitLine(line);
    if (!stored_line_left_) return false;
    stored_line_left_ = false;
    line = {line_texts_, line_widths_};
    return true;
  }

 private:
  // Marks a width too large to keep in 32 bits; its row is kept as changed.
  static constexpr std::uint32_t kNotKept = std::numeric_limits<std::uint32_t>::max();

  struct ChangedRow {
    std::size_t row;
    PreparedCells prepared;
  };

  void ReserveRowScratch(std::size_t cells) {
    line_texts_.reserve(cells);
    line_widths_.reserve(cells);
    rest_.reserve(cells);
    ended_.reserve(cells);
  }

  // Widens the columns, and the bytes beyond its columns that a text of each
  // column may take (what the line buffer must hold), by one visual line.
  void Widen(std::span<const std::string_view> texts, std::span<const std::size_t> text_widths,
             const CellStyle& style) {
    WidenColumns(text_widths, style.left_width + style.right_width, widths_);
    if (text_excess_.size() < texts.size()) text_excess_.resize(texts.size(), 0);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      text_excess_[i] =
          std::max(text_excess_[i], ExcessBytes(texts[i].size(), text_widths[i], padding_bytes_));
    }
    most_cells_ = std::max(most_cells_, texts.size());
  }

  void MeasureHeading(const PreparedRow& heading) {
    for (const VisualLine& line : heading.lines) {
      const std::size_t first = heading_widths_.size();
      for (const std::string_view text : line) heading_widths_.push_back(width::TextWidth(text));
      Widen(line, std::span<const std::size_t>(heading_widths_).subspan(first), heading_style_);
    }
  }

  void PrepareAndMeasureRow(std::size_t r) {
    table_.StoredRow(r, line_texts_);
    if (!PreparesUnchanged(line_texts_, body_settings_)) {
      PreparedCells prepared = PrepareCells(line_texts_, body_settings_);
      if (!IsUnchanged(prepared, line_texts_)) {
        KeepChanged(r, std::move(prepared));
        return;
      }
    }
    line_widths_.clear();
    bool fits = true;
    for (const std::string_view text : line_texts_) {
      line_widths_.push_back(width::TextWidth(text));
      fits = fits && line_widths_.back() < kNotKept;
    }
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
    Widen(line_texts_, line_widths_, body_style_);
    ++body_lines_;
  }

  // Walks the row's visual lines as drawing will, for the column widths.
  void KeepChanged(std::size_t r, PreparedCells prepared) {
    ReserveRowScratch(prepared.cells.size());
    StartSplitting(prepared.cells);
    MeasuredLine line;
    for (bool first = true; NextSplitLine(line); first = false) {
      Widen(line.texts, line.text_widths, body_style_);
      if (!LeavesOut(first, line.texts)) ++body_lines_;
    }
    changed_.push_back({r, std::move(prepared)});
  }

  void StartSplitting(std::span<const std::string_view> cells) {
    rest_.assign(cells.begin(), cells.end());
    ended_.assign(cells.size(), 0);
    open_cells_ = cells.size();
    splitting_ = true;
  }

  // Visual line j holds the j-th line of every cell, or the empty text for a
  // cell with fewer lines; the row has as many as its cell with the most.
  bool NextSplitLine(MeasuredLine& line) {
    if (open_cells_ == 0) {
      splitting_ = false;
      return false;
    }
    line_texts_.clear();
    line_widths_.clear();
    for (std::size_t i = 0; i < rest_.size(); ++i) {
      std::string_view text;
      if (!ended_[i]) {
        const std::size_t end = rest_[i].find(kLineFeed);
        text = rest_[i].substr(0, end);
        if (end == std::string_view::npos) {
          ended_[i] = 1;
          --open_cells_;
        } else {
          rest_[i].remove_prefix(end + 1);
        }
      }
      line_texts_.push_back(text);
      line_widths_.push_back(width::TextWidth(text));
    }
    line = {line_texts_, line_widths_};
    return true;
  }

  const Table& table_;
  LineSink& sink_;
  const Glyphs glyphs_;
  const SectionSettings heading_settings_;
  const SectionSettings body_settings_;
  const CellStyle heading_style_;    // views into heading_settings_
  const CellStyle body_style_;       // views into body_settings_
  const std::size_t padding_bytes_;  // of the longest padding

  std::vector<std::size_t> heading_widths_;  // as MeasuredLines has them
  std::vector<std::uint32_t> text_widths_;   // per stored cell; kNotKept when not kept
  std::vector<ChangedRow> changed_;          // ascending row numbers
  std::size_t next_changed_ = 0;

  std::vector<std::size_t> widths_;       // the column widths
  std::vector<std::size_t> text_excess_;  // per column, see Widen
  std::size_t most_cells_ = 0;            // the most cells of any line
  std::size_t body_lines_ = 0;            // body lines Draw will write
  std::optional<LineDrawer> drawer_;

  // The visual line being walked.
  VisualLine line_texts_;
  std::vector<std::size_t> line_widths_;
  bool stored_line_left_ = false;
  // A changed row being split: what is left of each cell, whether its last
  // line was taken, and how many cells have lines left.
  bool splitting_ = false;
  std::vector<std::string_view> rest_;
  std::vector<char> ended_;
  std::size_t open_cells_ = 0;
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

std::uint64_t Table::DrawnColumns() const {
  if (!prepared_) return 0;
  const std::uint64_t lines = prepared_->LinesToDraw();
  const std::uint64_t columns = prepared_->LineColumns();
  constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
  return columns != 0 && lines > kMost / columns ? kMost : lines * columns;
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
