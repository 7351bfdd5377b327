#ifndef TESSALINE_TABLE_WIDTH_TEXT_WIDTH_H_
#define TESSALINE_TABLE_WIDTH_TEXT_WIDTH_H_

#include <cstddef>
#include <string_view>

#include "table/width/width_settings.h"

namespace tessaline::width {

// Decides the width settings from the real environment (DecideWidthSettings)
// and applies them. Called once at start-up, before the command line is read.
void InitializeWidth();

// The settings TextWidth and CodePointWidth use.
WidthSettings CurrentWidthSettings();

// Replaces the settings and empties WidthCache, whose stored widths were
// measured under the old ones. InitializeWidth uses it with the decided
// settings; tests use it to measure under chosen settings.
void ApplyWidthSettings(WidthSettings settings);

// Terminal columns occupied by `text` (any bytes, read as UTF-8): terminal
// escape sequences removed, then the columns of each code point added up.
// Takes time in proportion to the text's length whatever it holds, allocates
// nothing beyond what WidthCache stores, and never throws: a width that
// cannot be stored for want of memory is measured again next time. Safe to
// call from several threads.
std::size_t TextWidth(std::string_view text);

// Columns of one code point under the current width settings.
int CodePointWidth(char32_t cp);

}  // namespace tessaline::width

#endif  // TESSALINE_TABLE_WIDTH_TEXT_WIDTH_H_
