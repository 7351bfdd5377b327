#include "table/prepare.h"

#include <algorithm>

#include "table/heading.h"
#include "table/width/tab_width.h"
#include "util/utf8.h"

namespace tessaline::table {
namespace {

constexpr char kTab = '\t';
constexpr char kLineFeed = '\n';

std::string ExpandTabs(std::string_view text) {
  const std::string blanks(static_cast<std::size_t>(width::TabColumns()), ' ');
  std::string out;
  out.reserve(text.size() + blanks.size());
  for (const char c : text) {
    if (c == kTab) {
      out += blanks;
    } else {
      out += c;
    }
  }
  return out;
}

// Returns the prepared text of one cell: a view of `cell` when nothing changed
// it, otherwise a view of a new entry of `owned`.
std::string_view PrepareText(std::string_view cell, const SectionSettings& settings,
                             std::vector<std::string>& owned) {
  std::string_view text = settings.trim ? util::TrimWhiteSpace(cell) : cell;
  std::string changed;
  bool is_changed = false;
  if (settings.expand_tabs && text.find(kTab) != std::string_view::npos) {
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

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t nl = text.find(kLineFeed); nl != std::string_view::npos;
       nl = text.find(kLineFeed, start)) {
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

}  // namespace

SectionSettings DefaultHeadingSettings() {
  SectionSettings settings;
  settings.trim = true;
  settings.format_heading = true;
  settings.alignment = Alignment::kCenter;
  return settings;
}

SectionSettings DefaultBodySettings() { return SectionSettings{}; }

PreparedCells PrepareCells(std::span<const std::string_view> cells,
                           const SectionSettings& settings) {
  PreparedCells prepared;
  // Reserved in full so that adding a text never moves the ones already viewed.
  prepared.texts.reserve(cells.size());
  prepared.cells.reserve(cells.size());
  for (const std::string_view cell : cells) {
    prepared.cells.push_back(PrepareText(cell, settings, prepared.texts));
  }
  return prepared;
}

PreparedRow PrepareRow(std::span<const std::string_view> cells, const SectionSettings& settings) {
  PreparedCells prepared = PrepareCells(cells, settings);
  std::vector<std::vector<std::string_view>> cell_lines;
  cell_lines.reserve(cells.size());
  std::size_t height = 0;
  for (const std::string_view cell : prepared.cells) {
    cell_lines.push_back(SplitLines(cell));
    height = std::max(height, cell_lines.back().size());
  }
  PreparedRow row;
  // Moving the vectors keeps their strings where they are, and so the views.
  row.prepared = std::move(prepared);
  row.lines.assign(height, VisualLine(cells.size()));
  for (std::size_t i = 0; i < cell_lines.size(); ++i) {
    for (std::size_t j = 0; j < cell_lines[i].size(); ++j) row.lines[j][i] = cell_lines[i][j];
  }
  return row;
}

bool PreparesUnchanged(std::span<const std::string_view> cells, const SectionSettings& settings) {
  if (cells.empty() || settings.trim || settings.format_heading) return false;
  return std::none_of(cells.begin(), cells.end(), [&](std::string_view cell) {
    return cell.find(kLineFeed) != std::string_view::npos ||
           (settings.expand_tabs && cell.find(kTab) != std::string_view::npos);
  });
}

void WidenColumns(std::span<const std::size_t> text_widths, std::size_t padding_width,
                  std::vector<std::size_t>& widths) {
  if (widths.size() < text_widths.size()) widths.resize(text_widths.size(), 1);
  for (std::size_t i = 0; i < text_widths.size(); ++i) {
    const std::size_t cell_width = std::max<std::size_t>(1, padding_width + text_widths[i]);
    widths[i] = std::max(widths[i], cell_width);
  }
}

}  // namespace tessaline::table
