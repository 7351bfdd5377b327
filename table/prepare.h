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
  bool expand_tabs = true;      // replace each tab by width::TabColumns() blanks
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

// PrepareCells, then splits the cells into visual lines as LineWalker does.
PreparedRow PrepareRow(std::span<const std::string_view> cells, const SectionSettings& settings);

// True when PrepareRow is certain to return one visual line holding exactly
// `cells` (nothing to trim, expand, format or split), so a caller may use the
// cells as they are. Exact unless the settings format headings, which always
// gives false. A row with no cells is not such a row.
bool PreparesUnchanged(std::span<const std::string_view> cells, const SectionSettings& settings);

// Walks the visual lines of a row of prepared cells one at a time, so that a
// row need not be held as visual lines: line j holds the j-th line of every
// cell (split at each line feed), or the empty text for a cell with fewer
// lines. A row has as many lines as its cell with the most; a row of no cells
// has none.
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

// Whether tab expansion may wait until a text is drawn: when the heading
// formatter does not run after it, nothing between expanding and drawing reads
// the text but the split at line feeds, to which tabs and blanks are alike.
// The text is then measured with width::ExpandedWidth and drawn with
// width::AppendExpandingTabs, and its expansion is never held in full.
bool DefersTabs(const SectionSettings& settings);

}  // namespace tessaline::table

#endif  // TESSALINE_TABLE_PREPARE_H_
