/*
 * Walks a string one UTF-8 sequence at a time and builds its quoted form. QuotedText has DecodeAt
 * judge the bytes at each position, then copies, backslashes or escapes them and advances by the
 * decoded length. Numeric escapes all end in AppendHex, whose callers pick a width that fits the
 * value.
 */
#include "util/quoted_text.h"

#include <cstdint>

#include "util/code_point_ranges.h"
#include "util/unicode_printable.h"
#include "util/utf8.h"

namespace tessaline::util {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendHex(std::string& out, char prefix, std::uint32_t value, int digits) {
  out += '\\';
  out += prefix;
  // Highest digit first, padded with zeros: 0x85 in 4 digits shifts by 12, 8, 4 and 0 and gives
  // 0085.
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    out += kHexDigits[(value >> shift) & 0xF];
  }
}

}  // namespace

bool IsPrintable(char32_t cp) {
  if (cp < 0x80) return cp >= 0x20 && cp < 0x7F;
  return FindCodePointRange(unicode::kPrintableRanges, unicode::kPrintableRangeCount, cp) !=
         nullptr;
}

void AppendEscaped(std::string& out, char32_t cp) {
  switch (cp) {
    case '\a':
      out += "\\a";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\v':
      out += "\\v";
      return;
    default:
      break;
  }
  if (cp < 0x80) {
    AppendHex(out, 'x', cp, 2);
  } else if (cp <= 0xFFFF) {
    AppendHex(out, 'u', cp, 4);
  } else {
    AppendHex(out, 'U', cp, 8);
  }
}

void AppendEscapedByte(std::string& out, unsigned char byte) { AppendHex(out, 'x', byte, 2); }

std::string QuotedText(std::string_view text) {
  std::string out = "\"";
  for (std::size_t pos = 0; pos < text.size();) {
    const Decoded decoded = DecodeAt(text, pos);
    const char32_t cp = decoded.code_point;
    // Tested first because a malformed sequence decodes to kReplacementCharacter, not to its own
    // byte. Its length of 1 makes decoding resume at the very next byte, so "\xff\xc3" yields two
    // escapes.
    if (!decoded.well_formed) {
      AppendEscapedByte(out, static_cast<unsigned char>(text[pos]));
    } else if (cp == '"' || cp == '\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (IsPrintable(cp)) {
      out += text.substr(pos, decoded.length);
    } else {
      AppendEscaped(out, cp);
    }
    pos += decoded.length;
  }
  out += '"';
  return out;
}

}  // namespace tessaline::util
