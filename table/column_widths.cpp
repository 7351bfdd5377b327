#include "table/column_widths.h"

#include <algorithm>
#include <cstdint>

#include "table/width/tab_expansion.h"

namespace tessaline::table {
namespace {

// See ColumnWidths::text_excess; saturates at the largest size, which no
// line buffer can hold.
std::size_t ExcessBytes(std::uint64_t text_bytes, std::size_t text_width,
                        std::size_t padding_bytes) {
  std::uint64_t excess = text_bytes;
  if (padding_bytes != 0) {
    excess = text_width > text_bytes / padding_bytes
                 ? 0
                 : text_bytes - std::uint64_t{text_width} * padding_bytes;
  }
  return static_cast<std::size_t>(std::min<std::uint64_t>(excess, SIZE_MAX));
}

}  // namespace

void ColumnWidths::Widen(const MeasuredLine& line, std::size_t padding_width) {
  const std::size_t count = line.texts.size();
  if (widths_.size() < count) {
    widths_.resize(count, 1);
    text_excess_.resize(count, 0);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t text_width = line.text_widths[i];
    widths_[i] = std::max({widths_[i], padding_width + text_width, std::size_t{1}});
    const std::string_view text = line.texts[i];
    if (text.empty()) continue;  // no excess
    const std::uint64_t bytes = width::DrawnBytes(text, line.tabs);
    text_excess_[i] = std::max(text_excess_[i], ExcessBytes(bytes, text_width, padding_bytes_));
  }
  most_cells_ = std::max(most_cells_, count);
}

}  // namespace tessaline::table
