#include "table/row_lines.h"

namespace tessaline::table {

RowLines::RowLines(width::TabExpansion tabs)
    : drawn_tabs_(tabs == width::TabExpansion::kWhenDrawn ? tabs : width::TabExpansion::kNever) {}

void RowLines::Reserve(std::size_t cells) {
  walker_.Reserve(cells);
  texts_.reserve(cells);
  widths_.reserve(cells);
}

void RowLines::Start(std::span<const std::string_view> cells) { walker_.Start(cells); }

bool RowLines::Next(MeasuredLine& line) {
  if (!walker_.Next(texts_)) return false;
  // Most texts of a row split into many lines are empty: they are not looked at.
  widths_.clear();
  for (const std::string_view text : texts_) {
    widths_.push_back(text.empty() ? 0 : width::DrawnWidth(text, drawn_tabs_));
  }
  line = {texts_, widths_, drawn_tabs_};
  return true;
}

}  // namespace tessaline::table
