#ifndef TESSALINE_TABLE_COLUMN_WIDTHS_H_
#define TESSALINE_TABLE_COLUMN_WIDTHS_H_

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "table/line_walker.h"
#include "table/width/tab_expansion.h"

namespace tessaline::table {

// One visual line with the width of each of its texts as drawn
// (width::DrawnWidth with `tabs`).
struct MeasuredLine {
  std::span<const std::string_view> texts;
  std::span<const std::size_t> text_widths;
  width::TabExpansion tabs = width::TabExpansion::kNever;
};

// Visual lines with the TextWidth of each of their texts, line after line:
// text_widths holds lines[0].size() widths for the first line, then those of
// the next line, and so on.
struct MeasuredLines {
  std::span<const VisualLine> lines;
  std::span<const std::size_t> text_widths;
};

// The column widths of a table, widened line by line over every visual line
// of its heading and body: column i is as wide as its widest text plus the
// paddings of that text's section, and at least 1. Alongside, what drawing
// must make room for (LineDrawer::Reserve).
class ColumnWidths {
 public:
  // `padding_bytes`: the bytes of the longest padding of either section.
  explicit ColumnWidths(std::size_t padding_bytes) : padding_bytes_(padding_bytes) {}

  // Widens by one visual line of a section whose left and right paddings
  // take `padding_width` columns together; a line with more texts than there
  // are columns adds columns.
  void Widen(const MeasuredLine& line, std::size_t padding_width);

  const std::vector<std::size_t>& widths() const { return widths_; }
  // Per column, the most bytes a text of it has beyond padding_bytes for
  // each of its columns (none when it has fewer): a cell's text and paddings
  // take at most this many bytes more than the paddings of a cell as wide,
  // and empty, would.
  const std::vector<std::size_t>& text_excess() const { return text_excess_; }
  std::size_t padding_bytes() const { return padding_bytes_; }
  // The most texts of any line.
  std::size_t most_cells() const { return most_cells_; }

 private:
  std::size_t padding_bytes_;
  std::vector<std::size_t> widths_;
  std::vector<std::size_t> text_excess_;
  std::size_t most_cells_ = 0;
};

}  // namespace tessaline::table

#endif  // TESSALINE_TABLE_COLUMN_WIDTHS_H_
