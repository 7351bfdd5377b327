/*
 * Measures, counts and appends a text as drawn, all three switching on the same test so that their
 * results agree.
 */
#include "table/width/tab_expansion.h"

#include "table/width/tab_width.h"
#include "table/width/text_width.h"

namespace tessaline::width {

std::size_t DrawnWidth(std::string_view text, TabExpansion tabs) {
  return tabs == TabExpansion::kWhenDrawn ? ExpandedWidth(text) : TextWidth(text);
}

std::uint64_t DrawnBytes(std::string_view text, TabExpansion tabs) {
  return tabs == TabExpansion::kWhenDrawn ? ExpandedBytes(text) : text.size();
}

void AppendDrawn(std::string_view text, TabExpansion tabs, std::string& out) {
  // kWhilePreparing goes the plain way, like kNever: its tabs were expanded earlier.
  if (tabs == TabExpansion::kWhenDrawn) {
    AppendExpandingTabs(text, out);
  } else {
    out.append(text);
  }
}

}  // namespace tessaline::width
