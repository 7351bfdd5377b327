/*
 * Stores rows as one run of text with two lists of ends, and reads them back as views.
 */
#include "table/row_source.h"

namespace tessaline::table {

void StoredRows::Reserve(std::size_t rows, std::size_t cells, std::size_t text_bytes) {
  row_ends_.reserve(row_ends_.size() + rows);
  cell_ends_.reserve(cell_ends_.size() + cells);
  text_.reserve(text_.size() + text_bytes);
}

void StoredRows::Append(std::span<const std::string_view> cells) {
  for (const std::string_view cell : cells) {
    text_.append(cell);
    cell_ends_.push_back(text_.size());
  }
  row_ends_.push_back(cell_ends_.size());
}

void StoredRows::Row(std::size_t row, std::vector<std::string_view>& cells) {
  // With row ends 2, 3 and cell ends 2, 3, 4, row 1 is cell 2 alone, starting at byte 3.
  const std::size_t first_cell = row == 0 ? 0 : row_ends_[row - 1];
  cells.clear();
  // Tests the cell, not the row, as all earlier rows may be empty.
  std::size_t begin = first_cell == 0 ? 0 : cell_ends_[first_cell - 1];
  // substr on the string itself would return temporaries and leave the views dangling.
  const std::string_view text = text_;
  for (std::size_t c = first_cell; c < row_ends_[row]; ++c) {
    cells.push_back(text.substr(begin, cell_ends_[c] - begin));
    begin = cell_ends_[c];
  }
}

}  // namespace tessaline::table
