/*
 * Splits a row's cells at line feeds on demand, by shrinking one view per cell until every cell
 * has given its last piece.
 */
#include "table/line_walker.h"

namespace tessaline::table {
namespace {

constexpr char kLineFeed = '\n';

}  // namespace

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
      // No line feed is left, so this piece is the cell's last; "a\n" thus gives "a" and then an
      // empty line.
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

}  // namespace tessaline::table
