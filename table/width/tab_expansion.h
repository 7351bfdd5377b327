#ifndef TESSALINE_TABLE_WIDTH_TAB_EXPANSION_H_
#define TESSALINE_TABLE_WIDTH_TAB_EXPANSION_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessaline::width {

// When the tabs of a text are replaced by TabColumns() blanks each.
enum class TabExpansion {
  // Never: a tab stays a tab, which TextWidth counts as TabColumns() columns.
  kNever,
  // While the text is prepared (AppendExpandingTabs), as a formatter that
  // reads the text after needs: it tells blanks from tabs.
  kWhilePreparing,
  // Only as the text is drawn: it is measured and counted as if its tabs
  // were blanks, and its expansion is never held in full. Nothing between
  // expanding and drawing then reads the text but a split at line feeds, to
  // which tabs and blanks are alike.
  kWhenDrawn,
};

// The latest a text's tabs may be expanded: `expand` says whether they are
// expanded at all, `formatted` whether a formatter reads the text after.
constexpr TabExpansion ChooseTabExpansion(bool expand, bool formatted) {
  if (!expand) return TabExpansion::kNever;
  return formatted ? TabExpansion::kWhilePreparing : TabExpansion::kWhenDrawn;
}

// The columns, the bytes and the text of `text` as drawn: with kWhenDrawn
// every tab becomes TabColumns() blanks; otherwise the text is drawn as it
// stands. The width asks for the tab width only when the text holds a tab.
std::size_t DrawnWidth(std::string_view text, TabExpansion tabs);
std::uint64_t DrawnBytes(std::string_view text, TabExpansion tabs);
void AppendDrawn(std::string_view text, TabExpansion tabs, std::string& out);

}  // namespace tessaline::width

#endif  // TESSALINE_TABLE_WIDTH_TAB_EXPANSION_H_
