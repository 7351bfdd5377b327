#ifndef TESSALINE_QUOTE_UTF8_H_
#define TESSALINE_QUOTE_UTF8_H_

#include <cstddef>
#include <string_view>

namespace tessaline::quote {

// Length of the well-formed UTF-8 sequence that starts at `text[pos]`, or 0
// when the byte there does not start one (stray continuation byte, overlong
// form, surrogate, value above U+10FFFF, or a sequence cut short).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos);

}  // namespace tessaline::quote

#endif  // TESSALINE_QUOTE_UTF8_H_
