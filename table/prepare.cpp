#include "table/prepare.h"

#include <algorithm>

#include "table/heading.h"
#include "table/width/tab_width.h"
#include "util/utf8.h"

namespace tessaline::table {
namespace {

constexpr char kLineFeed = '\n';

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
                             std::vector<std::string>& owned) {
  std::string_view text = settings.trim ? util::TrimWhiteSpace(cell) : cell;
  std::string changed;
  bool is_changed = false;
  if (settings.expand_tabs && HasTab(text)) {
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
  PreparedRow row;
  // The walk views the prepared texts where they stay: in `row`.
  row.prepared = PrepareCells(cells, settings);
  LineWalker walker;
  walker.Start(row.prepared.cells);
  VisualLine line;
  while (walker.Next(line)) row.lines.push_back(line);
  return row;
}

bool PreparesUnchanged(std::span<const std::string_view> cells, const SectionSettings& settings) {
  if (cells.empty() || settings.format_heading) return false;
  return std::none_of(cells.begin(), cells.end(), [&](std::string_view cell) {
    return cell.find(kLineFeed) != std::string_view::npos ||
           (settings.expand_tabs && HasTab(cell)) ||
           (settings.trim && util::TrimWhiteSpace(cell).size() != cell.size());
  });
}

void LineWalker::Reserve(std::size_t cells) {
  rest_.reserve(cells);
  ended_.reserve(cells);
}

void LineWalker::Start(std::span<const std::string_view> cells) {
  rest_.assign(cells.begin(), cells.end());
  ended_.assign(cells.size(), 0);
  open_cells_ = cells.size();
}

bool LineWalker::Next(VisualLine& line) {
  if (open_cells_ == 0) return false;
  line.clear();
  for (std::size_t i = 0; i < rest_.size(); ++i) {
    std::string_view text;
    if (!ended_[i]) {
      const std::size_t end = rest_[i].find(kLineFeed);
      text = rest_[i].substr(0, end);
      if (end == std::string_view::npos) {
        ended_[i] = 1;
        --open_cells_;
      } else {
        rest_[i].remove_prefix(end + 1);
      }
    }
    line.push_back(text);
  }
  return true;
}

bool DefersTabs(const SectionSettings& settings) {
  return settings.expand_tabs && !settings.format_heading;
}

}  // namespace tessaline::table
