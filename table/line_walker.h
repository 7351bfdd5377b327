#ifndef TESSALINE_TABLE_LINE_WALKER_H_
#define TESSALINE_TABLE_LINE_WALKER_H_

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace tessaline::table {

// One line of screen text of a row: one cell text per cell, none holding a
// line feed.
using VisualLine = std::vector<std::string_view>;

// Walks the visual lines of a row of cell texts one at a time, so that a row
// need not be held as visual lines: line j holds the j-th line of every cell
// (split at each line feed), or the empty text for a cell with fewer lines.
// A row has as many lines as its cell with the most; a row of no cells has
// none.
class LineWalker {
 public:
  // Makes room for rows of up to `cells` cells: walking them, `line`s of
  // that capacity included, then allocates nothing.
  void Reserve(std::size_t cells);
  // Starts a row; `cells` must outlive its walk.
  void Start(std::span<const std::string_view> cells);
  // Sets `line` to the row's next visual line; false, when the row has no
  // more lines, with `line` left as it was.
  bool Next(VisualLine& line);

 private:
  std::vector<std::string_view> rest_;  // what is left of each cell
  std::vector<char> ended_;             // whether the cell's last line was taken
  std::size_t open_cells_ = 0;          // cells with lines left
};

}  // namespace tessaline::table

#endif  // TESSALINE_TABLE_LINE_WALKER_H_
