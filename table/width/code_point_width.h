#ifndef TESSALINE_TABLE_WIDTH_CODE_POINT_WIDTH_H_
#define TESSALINE_TABLE_WIDTH_CODE_POINT_WIDTH_H_

// Internal to table/width, for its tests and fuzz target: the program
// measures texts with TextWidth only, which reads the width tables by UTF-8
// bytes. This lookup reads them by code point, so that the two can be
// checked against each other.

namespace tessaline::width {

// Columns of one code point under the current width settings (and, for a
// tab, TabColumns()); 1 for a value above U+10FFFF, which decodes to U+FFFD.
int CodePointWidth(char32_t cp);

}  // namespace tessaline::width

#endif  // TESSALINE_TABLE_WIDTH_CODE_POINT_WIDTH_H_
