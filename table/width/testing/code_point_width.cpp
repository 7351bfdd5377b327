#include "table/width/testing/code_point_width.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "table/width/text_width.h"
#include "table/width/unicode_widths.h"

namespace tessaline::width {
namespace {

constexpr char32_t kMaxCodePoint = 0x10FFFF;
constexpr char32_t kBoxDrawingFirst = 0x2500;
constexpr char32_t kBoxDrawingLast = 0x257F;

unsigned ClassOf(char32_t cp) {
  const auto low = static_cast<unsigned char>(cp & 0x3F);
  if (cp < 0x800) return unicode::LeafClass(unicode::kTwoByteLeaf[cp >> 6], low);
  const std::size_t leaf_slot = (cp >> 6) & 0x3F;
  if (cp < 0x10000) {
    return unicode::LeafClass(unicode::kThreeByteLeaf[cp >> 12][leaf_slot], low);
  }
  const std::uint16_t row = unicode::kFourByteRow[cp >> 18][(cp >> 12) & 0x3F];
  return unicode::LeafClass(unicode::kRows[row][leaf_slot], low);
}

}  // namespace

int CodePointWidth(char32_t cp, WidthSettings settings) {
  if (settings.narrow_box_drawing && cp >= kBoxDrawingFirst && cp <= kBoxDrawingLast) {
    return 1;
  }
  // An ASCII character is one byte of UTF-8: TextWidth's own rule for it.
  if (cp < 0x80) {
    const char byte = static_cast<char>(cp);
    return static_cast<int>(TextWidth(std::string_view(&byte, 1)));
  }
  // Not a code point: counted as the U+FFFD it would decode to.
  if (cp > kMaxCodePoint) return 1;
  const unsigned cls = ClassOf(cp);
  if (cls == unicode::kAmbiguous) return settings.wide_ambiguous ? 2 : 1;
  return static_cast<int>(cls);
}

}  // namespace tessaline::width
