#ifndef TESSALINE_TABLE_WIDTH_TAB_WIDTH_H_
#define TESSALINE_TABLE_WIDTH_TAB_WIDTH_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "util/environment.h"

namespace tessaline::width {

inline constexpr char kTab = '\t';

// The number of blanks one tab stands for, 1 to 32. Decided on the first call
// (environment, EditorConfig, working directory, terminal type) and fixed for
// the rest of the run; 8 when memory runs out while deciding. Never throws.
// Safe to call from several threads.
int TabColumns();

// The whole decision that TabColumns makes once, made afresh on every call:
// TABWIDTH, TS, VIM_TABSTOP (read through `env`), then the .editorconfig files
// from the working directory upward (never "/.editorconfig"), then the
// project markers in the working directory, then TERM. The .editorconfig
// files are read as SearchEditorConfig (editorconfig.h) says: regular files
// only, opened without waiting, the first MiB of each and 4 MiB in all. For
// tests; may throw std::bad_alloc.
int DecideTabColumns(const util::EnvLookup& env = util::RealEnvironment);

// Fixes the value TabColumns returns (0: undecided, so the next call decides
// again). For tests; WidthCache may still hold widths measured with the old
// value, so tests follow it with ApplyWidthSettings (text_width.h).
void SetTabColumnsForTesting(int columns);

// The bytes of `text` with each tab replaced by TabColumns() blanks. Asks for
// the tab width only when the text holds a tab.
std::uint64_t ExpandedBytes(std::string_view text);

// Appends `text` to `out` with each tab replaced by TabColumns() blanks.
void AppendExpandingTabs(std::string_view text, std::string& out);

}  // namespace tessaline::width

#endif  // TESSALINE_TABLE_WIDTH_TAB_WIDTH_H_
