#ifndef TESSALINE_TABLE_PREPARED_BODY_H_
#define TESSALINE_TABLE_PREPARED_BODY_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "table/column_widths.h"
#include "table/prepare.h"
#include "table/row_lines.h"
#include "table/row_source.h"
#include "table/section_settings.h"
#include "table/width/tab_expansion.h"
#include "util/huge_pages.h"

namespace tessaline::table {

// What preparing a table's body keeps for counting and drawing it
// (BodyWalker walks it). Most rows are drawn as they come: one visual line,
// no tab, nothing that preparing changes; of these only the width of each
// cell is kept, four bytes a cell. The other rows are prepared and split
// into lines again whenever they are walked, and measured as they are; only
// where preparing makes texts of its own (formatting, or tabs expanded while
// preparing) are those texts kept.
class PreparedBody {
 public:
  // A row that is prepared and split as it is walked.
  struct WalkedRow {
    std::size_t row;
    // Its prepared cells, every text owned, where preparing makes texts;
    // otherwise empty, and the row is prepared afresh from its source.
    PreparedCells kept;
  };

  // Reads every row of `rows` once, prepares and measures it with
  // `settings`, and widens `columns` by each of its visual lines, whose
  // cells' paddings take `padding_width` columns. Throws std::bad_alloc when
  // memory runs out.
  PreparedBody(RowSource& rows, const SectionSettings& settings, std::size_t padding_width,
               ColumnWidths& columns);

  const SectionSettings& settings() const { return settings_; }
  width::TabExpansion tabs() const { return tabs_; }
  // The widths of the cells of the rows drawn as they come, row after row.
  std::span<const std::uint32_t> cell_widths() const { return cell_widths_; }
  // The rows walked line by line, in ascending order.
  std::span<const WalkedRow> walked_rows() const { return walked_rows_; }

 private:
  bool MeasureAsTheyCome(std::span<const std::string_view> cells,
                         std::vector<std::size_t>& widths) const;
  void KeepWalked(std::size_t row, std::span<const std::string_view> cells,
                  std::size_t padding_width, ColumnWidths& columns, PreparedCells& prepared,
                  RowLines& lines);

  SectionSettings settings_;
  width::TabExpansion tabs_;
  std::vector<std::uint32_t, util::HugePageAllocator<std::uint32_t>> cell_widths_;
  std::vector<WalkedRow> walked_rows_;
};

}  // namespace tessaline::table

#endif  // TESSALINE_TABLE_PREPARED_BODY_H_
