#ifndef TESSALINE_TABLE_ROW_LINES_H_
#define TESSALINE_TABLE_ROW_LINES_H_

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "table/column_widths.h"
#include "table/line_walker.h"
#include "table/width/tab_expansion.h"

namespace tessaline::table {

// The visual lines of one row of prepared cells, one at a time, each with
// the width of its texts as drawn: a row split at line feeds is never held
// as lines, so a cell of many line feeds costs no memory per line.
class RowLines {
 public:
  // `tabs`: when the cells' tabs are expanded (width::ChooseTabExpansion).
  explicit RowLines(width::TabExpansion tabs);

  // Makes room for rows of up to `cells` cells: walking them then allocates
  // nothing.
  void Reserve(std::size_t cells);
  // Starts a row; `cells` must outlive its walk.
  void Start(std::span<const std::string_view> cells);
  // Sets `line` to the row's next line, valid until the next call; false
  // when the row has no more.
  bool Next(MeasuredLine& line);

 private:
  width::TabExpansion drawn_tabs_;  // what is left to do of `tabs` when drawing
  LineWalker walker_;
  VisualLine texts_;
  std::vector<std::size_t> widths_;
};

}  // namespace tessaline::table

#endif  // TESSALINE_TABLE_ROW_LINES_H_
