#ifndef TESSALINE_TABLE_PREPARE_H_
#define TESSALINE_TABLE_PREPARE_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessaline::table {

enum class Alignment { kLeft, kRight, kCenter };

// How the cells of one section (heading or body) are prepared and drawn.
struct SectionSettings {
  bool trim = false;            // remove White_Space at both ends of each text
  bool expand_tabs = true;      // replace each tab by TabColumns() blanks
  bool format_heading = false;  // pass each text through FormatHeading
  Alignment alignment = Alignment::kLeft;
  std::string left_padding = " ";
  std::string right_padding = " ";
};

SectionSettings DefaultHeadingSettings();
SectionSettings DefaultBodySettings();

// One line of screen text of a row: one cell text per cell, none holding a line feed.
using VisualLine = std::vector<std::string_view>;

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

// Trims (if set), expands tabs (only when a tab is present) and formats (if
// set) each cell; a cell that none of these changes stays a view of the
// given text.
PreparedCells PrepareCells(std::span<const std::string_view> cells,
                           const SectionSettings& settings);

// PrepareCells, then splits each cell at line feeds and builds the visual
// lines; a cell with fewer cell lines contributes empty texts. A row with no
// cells has no lines.
PreparedRow PrepareRow(std::span<const std::string_view> cells, const SectionSettings& settings);

// True when PrepareRow is certain to return one visual line holding exactly
// `cells` (nothing to trim, expand, format or split), so a caller may use the
// cells as they are. A row with no cells is not such a row.
bool PreparesUnchanged(std::span<const std::string_view> cells, const SectionSettings& settings);

// Widens widths[i] to text_widths[i] plus `padding_width` (at least 1),
// growing `widths` with columns of width 1 when there are more texts: the
// column widths of a table are these widenings over every visual line of its
// heading and body, text_widths[i] being TextWidth of the line's cell i.
void WidenColumns(std::span<const std::size_t> text_widths, std::size_t padding_width,
                  std::vector<std::size_t>& widths);

}  // namespace tessaline::table

#endif  // TESSALINE_TABLE_PREPARE_H_
