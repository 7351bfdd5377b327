#include "table/prepare.h"

#include "table/heading.h"
#include "table/width/tab_width.h"
#include "util/utf8.h"

namespace tessaline::table {
namespace {

bool HasTab(std::string_view text) { return text.find(width::kTab) != std::string_view::npos; }

std::string ExpandTabs(std::string_view text) {
  std::string out;
  out.reserve(text.size() + static_cast<std::size_t>(width::TabColumns()));  // one tab, at least
  width::AppendExpandingTabs(text, out);
  return out;
}

// Returns the prepared text of one cell: a view of `cell` when nothing changed
// it, otherwise a view of a new entry of `owned`.
std::string_view PrepareText(std::string_view cell, const SectionSettings& settings,
                             width::TabExpansion tabs, std::vector<std::string>& owned) {
  std::string_view text = settings.trim ? util::TrimWhiteSpace(cell) : cell;
  std::string changed;
  bool is_changed = false;
  // Expanded first: the formatter reads blanks, never tabs.
  if (tabs == width::TabExpansion::kWhilePreparing && HasTab(text)) {
    changed = ExpandTabs(text);
    is_changed = true;
  }
  if (settings.format_heading) {
    changed = FormatHeading(is_changed ? std::string_view(changed) : text);
    is_changed = true;
  }
  if (!is_changed) return text;
  owned.push_back(std::move(changed));
  return owned.back();
}

}  // namespace

void PrepareCellsInto(std::span<const std::string_view> cells, const SectionSettings& settings,
                      width::TabExpansion tabs, PreparedCells& out) {
  out.texts.clear();
  out.cells.clear();
  // Reserved in full so that adding a text never moves the ones already viewed.
  out.texts.reserve(cells.size());
  out.cells.reserve(cells.size());
  for (const std::string_view cell : cells) {
    out.cells.push_back(PrepareText(cell, settings, tabs, out.texts));
  }
}

PreparedCells PrepareCells(std::span<const std::string_view> cells,
                           const SectionSettings& settings) {
  PreparedCells prepared;
  const width::TabExpansion tabs =
      settings.expand_tabs ? width::TabExpansion::kWhilePreparing : width::TabExpansion::kNever;
  PrepareCellsInto(cells, settings, tabs, prepared);
  return prepared;
}

PreparedRow PrepareRow(std::span<const std::string_view> cells, const SectionSettings& settings) {
  PreparedRow row;
  // The walk views the prepared texts where they stay: in `row`.
  row.prepared = PrepareCells(cells, settings);
  LineWalker walker;
  walker.Start(row.prepared.cells);
  VisualLine line;
  while (walker.Next(line)) row.lines.push_back(line);
  return row;
}

}  // namespace tessaline::table
