#include "quote/utf8.h"

namespace tessaline::quote {
namespace {

bool InRange(unsigned char c, unsigned lo, unsigned hi) { return c >= lo && c <= hi; }

}  // namespace

std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos) {
  auto at = [&](std::size_t k) -> unsigned char {
    return pos + k < text.size() ? static_cast<unsigned char>(text[pos + k]) : 0;
  };
  const unsigned char lead = at(0);
  if (pos >= text.size()) return 0;
  if (lead < 0x80) return 1;
  // The second byte's range depends on the lead byte; this rejects overlong
  // forms, UTF-16 surrogates and values above U+10FFFF (Unicode table 3-7).
  unsigned lo = 0x80;
  unsigned hi = 0xBF;
  std::size_t length = 0;
  if (InRange(lead, 0xC2, 0xDF)) {
    length = 2;
  } else if (InRange(lead, 0xE0, 0xEF)) {
    length = 3;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (InRange(lead, 0xF0, 0xF4)) {
    length = 4;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (!InRange(at(1), lo, hi)) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (!InRange(at(k), 0x80, 0xBF)) return 0;
  }
  return length;
}

}  // namespace tessaline::quote
