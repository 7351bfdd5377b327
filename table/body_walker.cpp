#include "table/body_walker.h"

namespace tessaline::table {

BodyWalker::BodyWalker(RowSource& rows, const PreparedBody& body, std::size_t most_cells)
    : rows_(rows), body_(body), lines_(body.tabs()) {
  cells_.reserve(most_cells);
  widths_.reserve(most_cells);
  prepared_.texts.reserve(most_cells);
  prepared_.cells.reserve(most_cells);
  lines_.Reserve(most_cells);
}

void BodyWalker::Rewind() {
  next_walked_ = 0;
  next_width_ = 0;
}

void BodyWalker::StartRow(std::size_t row) {
  const auto walked = body_.walked_rows();
  walking_ = next_walked_ < walked.size() && walked[next_walked_].row == row;
  if (walking_) {
    const PreparedBody::WalkedRow& kept = walked[next_walked_++];
    if (!kept.kept.cells.empty()) {
      lines_.Start(kept.kept.cells);
      return;
    }
    // Preparing it made no text of its own: views of the source's texts,
    // within the room already made.
    rows_.Row(row, cells_);
    PrepareCellsInto(cells_, body_.settings(), body_.tabs(), prepared_);
    lines_.Start(prepared_.cells);
    return;
  }
  rows_.Row(row, cells_);
  const auto kept_widths = body_.cell_widths().subspan(next_width_, cells_.size());
  next_width_ += cells_.size();
  widths_.assign(kept_widths.begin(), kept_widths.end());
  line_left_ = true;
}

bool BodyWalker::NextLine(MeasuredLine& line) {
  if (walking_) return lines_.Next(line);
  if (!line_left_) return false;
  line_left_ = false;
  line = {cells_, widths_, width::TabExpansion::kNever};
  return true;
}

}  // namespace tessaline::table
