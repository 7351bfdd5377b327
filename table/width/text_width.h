#ifndef TESSALINE_TABLE_WIDTH_TEXT_WIDTH_H_
#define TESSALINE_TABLE_WIDTH_TEXT_WIDTH_H_

#include <cstddef>
#include <string_view>

#include "table/width/width_settings.h"

namespace tessaline::width {

// Decides the width settings from the real environment (DecideWidthSettings)
// and applies them. Called once at start-up, before the command line is read.
void InitializeWidth();

// Replaces the settings and empties WidthCache, whose stored widths were
// measured under the old ones. InitializeWidth uses it with the decided
// settings; tests use it to measure under chosen settings.
void ApplyWidthSettings(WidthSettings settings);

// Terminal columns occupied by `text` (any bytes, read as UTF-8): terminal
// escape sequences removed, then the columns of each code point added up; a
// tab takes TabColumns() columns. Takes time in proportion to the text's
// length whatever it holds, allocates nothing beyond what WidthCache stores,
// and never throws: a width that cannot be stored for want of memory is
// measured again next time. Texts of more than 1 KiB are not stored, so
// WidthCache holds no copy of a long text. Safe to call from several
// threads.
std::size_t TextWidth(std::string_view text);

// TextWidth of `text` with each tab replaced by TabColumns() blanks
// (AppendExpandingTabs), measured without making that text: the two differ
// only where an escape sequence takes in the blanks that a tab would have
// ended. Time, memory and threads as for TextWidth.
std::size_t ExpandedWidth(std::string_view text);

}  // namespace tessaline::width

#endif  // TESSALINE_TABLE_WIDTH_TEXT_WIDTH_H_
