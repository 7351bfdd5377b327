/*
 * Replaces each tab with a fixed number of blanks, whatever column the tab stands at; counting and
 * appending use the same decided width, so the count matches what is appended.
 */
#include "table/width/tab_width.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "table/width/tab_decision.h"

namespace tessaline::width {

int TabColumns() { return TabColumnsMemo::Get(); }

std::uint64_t ExpandedBytes(std::string_view text) {
  const auto tabs = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), kTab));
  std::uint64_t bytes = text.size();
  // The tab's own byte is already in text.size(), hence the minus one: "a\tb" at 4 columns gives 3
  // + 3 = 6.
  if (tabs != 0) bytes += tabs * static_cast<std::uint64_t>(TabColumns() - 1);
  return bytes;
}

void AppendExpandingTabs(std::string_view text, std::string& out) {
  for (std::size_t tab = text.find(kTab); tab != std::string_view::npos; tab = text.find(kTab)) {
    out.append(text.substr(0, tab));
    out.append(static_cast<std::size_t>(TabColumns()), ' ');
    text.remove_prefix(tab + 1);
  }
  out.append(text);
}

}  // namespace tessaline::width
