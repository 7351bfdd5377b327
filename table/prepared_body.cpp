#include "table/prepared_body.h"

#include <limits>
#include <utility>

#include "table/width/tab_width.h"
#include "table/width/text_width.h"
#include "util/ascii.h"
#include "util/utf8.h"

namespace tessaline::table {
namespace {

// A width kept in 32 bits; a text this wide or wider (gigabytes) is walked.
constexpr std::size_t kMaxKeptWidth = std::numeric_limits<std::uint32_t>::max();

bool Holds(std::string_view text, char c) { return text.find(c) != std::string_view::npos; }

// The cells prepared with every text owned by the result, so that they
// outlive the source's texts.
PreparedCells OwnedCopy(const PreparedCells& prepared) {
  PreparedCells copy;
  // Reserved in full so that adding a text never moves the ones already viewed.
  copy.texts.reserve(prepared.cells.size());
  copy.cells.reserve(prepared.cells.size());
  for (const std::string_view cell : prepared.cells) {
    copy.cells.push_back(copy.texts.emplace_back(cell));
  }
  return copy;
}

}  // namespace

PreparedBody::PreparedBody(RowSource& rows, const SectionSettings& settings,
                           std::size_t padding_width, ColumnWidths& columns)
    : settings_(settings),
      tabs_(width::ChooseTabExpansion(settings.expand_tabs, settings.format_heading)) {
  cell_widths_.reserve(rows.CellCount());
  std::vector<std::string_view> cells;
  std::vector<std::size_t> widths;
  PreparedCells prepared;
  RowLines lines(tabs_);
  for (std::size_t row = 0; row < rows.RowCount(); ++row) {
    rows.Row(row, cells);
    if (!MeasureAsTheyCome(cells, widths)) {
      KeepWalked(row, cells, padding_width, columns, prepared, lines);
      continue;
    }
    for (const std::size_t width : widths)
      cell_widths_.push_back(static_cast<std::uint32_t>(width));
    columns.Widen({cells, widths, width::TabExpansion::kNever}, padding_width);
  }
}

// Sets `widths` to the cells' widths and returns true when the row is drawn
// as it comes. A cell of printable ASCII, as most are, is read once here.
bool PreparedBody::MeasureAsTheyCome(std::span<const std::string_view> cells,
                                     std::vector<std::size_t>& widths) const {
  // A row of no cells has no line at all.
  if (cells.empty() || settings_.format_heading) return false;
  widths.clear();
  for (const std::string_view cell : cells) {
    if (settings_.trim && util::TrimWhiteSpace(cell).size() != cell.size()) return false;
    std::size_t width = cell.size();
    if (!util::IsPrintableAscii(cell)) {
      if (Holds(cell, '\n') || Holds(cell, width::kTab)) return false;
      width = width::TextWidth(cell);
    }
    if (width >= kMaxKeptWidth) return false;
    widths.push_back(width);
  }
  return true;
}

void PreparedBody::KeepWalked(std::size_t row, std::span<const std::string_view> cells,
                              std::size_t padding_width, ColumnWidths& columns,
                              PreparedCells& prepared, RowLines& lines) {
  PrepareCellsInto(cells, settings_, tabs_, prepared);
  WalkedRow walked{row, {}};
  if (!prepared.texts.empty()) walked.kept = OwnedCopy(prepared);
  lines.Reserve(cells.size());
  lines.Start(walked.kept.cells.empty() ? prepared.cells : walked.kept.cells);
  MeasuredLine line;
  while (lines.Next(line)) columns.Widen(line, padding_width);
  walked_rows_.push_back(std::move(walked));
}

}  // namespace tessaline::table
