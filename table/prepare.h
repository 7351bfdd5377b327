#ifndef TESSALINE_TABLE_PREPARE_H_
#define TESSALINE_TABLE_PREPARE_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "table/line_walker.h"
#include "table/section_settings.h"
#include "table/width/tab_expansion.h"

namespace tessaline::table {

// The cell texts of a row prepared but not yet split at line feeds. The views
// point into `texts` (texts that preparation changed) or into the cell texts
// given to PrepareCells, which must outlive them. Moving keeps the views
// valid; copying would not, so it is not allowed.
struct PreparedCells {
  PreparedCells() = default;
  PreparedCells(PreparedCells&&) = default;
  PreparedCells& operator=(PreparedCells&&) = default;
  PreparedCells(const PreparedCells&) = delete;
  PreparedCells& operator=(const PreparedCells&) = delete;

  std::vector<std::string> texts;
  std::vector<std::string_view> cells;  // one per cell given
};

// A row split into visual lines, whose views point where those of `prepared`
// do; like it, it moves but does not copy.
struct PreparedRow {
  PreparedCells prepared;
  std::vector<VisualLine> lines;  // as many as the cell with most cell lines
};

// Prepares each cell of a row into `out`, reusing its room: trims it (if
// set), expands its tabs when `tabs` says so now (kWhilePreparing, and only
// when it holds one) and formats it (if set). A cell that none of these
// changes stays a view of the given text, so a row that only needs trimming
// allocates nothing once `out` has room for its cells.
void PrepareCellsInto(std::span<const std::string_view> cells, const SectionSettings& settings,
                      width::TabExpansion tabs, PreparedCells& out);

// The whole preparation of `settings`, tabs included: PrepareCellsInto with
// tabs expanded while preparing when the settings expand them.
PreparedCells PrepareCells(std::span<const std::string_view> cells,
                           const SectionSettings& settings);

// PrepareCells, then splits the cells into visual lines as LineWalker does.
PreparedRow PrepareRow(std::span<const std::string_view> cells, const SectionSettings& settings);

}  // namespace tessaline::table

#endif  // TESSALINE_TABLE_PREPARE_H_
