#ifndef TESSALINE_TABLE_WIDTH_TEXT_WIDTH_H_
#define TESSALINE_TABLE_WIDTH_TEXT_WIDTH_H_

#include <cstddef>
#include <string_view>

namespace tessaline::width {

// Decides the width settings (WideAmbiguous, NarrowBoxDrawing) from the
// environment, prepares the escape pattern and empties WidthCache. Called once
// at start-up, before the command line is read.
void InitializeWidth();

// Terminal columns occupied by `text` (any bytes, read as UTF-8). Safe to call
// from several threads.
std::size_t TextWidth(std::string_view text);

// Columns of one code point under the current width settings.
int CodePointWidth(char32_t cp);

}  // namespace tessaline::width

#endif  // TESSALINE_TABLE_WIDTH_TEXT_WIDTH_H_
