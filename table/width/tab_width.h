#ifndef TESSALINE_TABLE_WIDTH_TAB_WIDTH_H_
#define TESSALINE_TABLE_WIDTH_TAB_WIDTH_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace tessaline::width {

inline constexpr char kTab = '\t';

// The number of blanks one tab stands for, 1 to 32. Decided on the first call
// (environment, EditorConfig, working directory, terminal type:
// DecideTabColumns in tab_decision.h) and fixed for the rest of the run; 8
// when memory runs out while deciding. Never throws. Safe to call from
// several threads.
int TabColumns();

// The bytes of `text` with each tab replaced by TabColumns() blanks. Asks for
// the tab width only when the text holds a tab.
std::uint64_t ExpandedBytes(std::string_view text);

// Appends `text` to `out` with each tab replaced by TabColumns() blanks.
void AppendExpandingTabs(std::string_view text, std::string& out);

}  // namespace tessaline::width

#endif  // TESSALINE_TABLE_WIDTH_TAB_WIDTH_H_
