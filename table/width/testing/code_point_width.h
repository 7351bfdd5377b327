#ifndef TESSALINE_TABLE_WIDTH_TESTING_CODE_POINT_WIDTH_H_
#define TESSALINE_TABLE_WIDTH_TESTING_CODE_POINT_WIDTH_H_

// For the width library's tests and fuzz target: the program measures texts
// with TextWidth only, which reads the width tables by UTF-8 bytes. This
// lookup reads them by code point, so that the two can be checked against
// each other.

#include "table/width/width_settings.h"

namespace tessaline::width {

// Columns of one code point under `settings` (and, for a tab, TabColumns());
// 1 for a value above U+10FFFF, which decodes to U+FFFD. The settings are
// those TextWidth measures under (ApplyWidthSettings), given here by the
// caller, which applied them.
int CodePointWidth(char32_t cp, WidthSettings settings);

}  // namespace tessaline::width

#endif  // TESSALINE_TABLE_WIDTH_TESTING_CODE_POINT_WIDTH_H_
