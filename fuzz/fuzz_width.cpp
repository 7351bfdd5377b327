// TextWidth and CodePointWidth under all four combinations of the width
// settings. Input: one byte choosing the tab width (1 to 32), then the text.
//
// Checked for every text: TextWidth equals a plain reference measure (escape
// sequences removed, then CodePointWidth of every decoded code point, 1 for a
// byte that starts no well-formed sequence), a second measure (from the cache)
// agrees, and the text's code points obey the rules that hold whatever the
// width classes say.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "table/width/tab_width.h"
#include "table/width/text_width.h"
#include "table/width/width_settings.h"

namespace {

using tessaline::fuzz::Check;
using tessaline::fuzz::WellFormedLength;
using tessaline::width::CodePointWidth;
using tessaline::width::TextWidth;
using tessaline::width::WidthSettings;

constexpr char kEsc = '\x1B';
constexpr char kBel = '\x07';
constexpr int kMaxTabColumns = 32;

// Length of the control sequence at text[start] (an ESC), 0 when there is none:
// ESC [ parameters* intermediates* final.
std::size_t ControlSequenceLength(std::string_view text, std::size_t start) {
  std::size_t pos = start + 1;
  if (pos >= text.size() || text[pos] != '[') return 0;
  ++pos;
  while (pos < text.size() && text[pos] >= 0x30 && text[pos] <= 0x3F) ++pos;
  while (pos < text.size() && text[pos] >= 0x20 && text[pos] <= 0x2F) ++pos;
  if (pos < text.size() && text[pos] >= 0x40 && text[pos] <= 0x7E) return pos + 1 - start;
  return 0;
}

// Length of the operating system command at text[start] (an ESC), 0 when there
// is none: ESC ] then the shortest run without a line feed that is followed by
// BEL or ESC backslash, and that terminator.
std::size_t OperatingSystemCommandLength(std::string_view text, std::size_t start) {
  std::size_t pos = start + 1;
  if (pos >= text.size() || text[pos] != ']') return 0;
  for (++pos; pos < text.size() && text[pos] != '\n'; ++pos) {
    if (text[pos] == kBel) return pos + 1 - start;
    if (text[pos] == kEsc && pos + 1 < text.size() && text[pos + 1] == '\\') {
      return pos + 2 - start;
    }
  }
  return 0;
}

std::string WithoutEscapes(std::string_view text) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    if (text[pos] == kEsc) {
      std::size_t length = ControlSequenceLength(text, pos);
      if (length == 0) length = OperatingSystemCommandLength(text, pos);
      if (length > 0) {
        pos += length;
        continue;
      }
    }
    out += text[pos++];
  }
  return out;
}

std::size_t ReferenceWidth(std::string_view text) {
  const std::string plain = WithoutEscapes(text);
  std::size_t width = 0;
  for (std::size_t pos = 0; pos < plain.size();) {
    char32_t cp = 0;
    const std::size_t length = WellFormedLength(plain, pos, cp);
    if (length == 0) {
      width += 1;  // one U+FFFD
      pos += 1;
      continue;
    }
    const int columns = CodePointWidth(cp);
    Check(columns >= 0, "CodePointWidth is negative");
    width += static_cast<std::size_t>(columns);
    pos += length;
  }
  return width;
}

// Rules of one code point that hold whatever its width class.
void CheckCodePoint(char32_t cp, const WidthSettings& settings, int tab_columns) {
  const int columns = CodePointWidth(cp);
  if (settings.narrow_box_drawing && cp >= 0x2500 && cp <= 0x257F) {
    Check(columns == 1, "box drawing is not 1 column with NarrowBoxDrawing");
  } else if (cp == '\t') {
    Check(columns == tab_columns, "a tab is not the tab width");
  } else if (cp < 0x80) {
    Check(columns == (cp >= 0x20 && cp <= 0x7E ? 1 : 0), "wrong width of an ASCII code point");
  } else if (cp == 0xFFFD) {
    Check(columns == 1, "U+FFFD is not 1 column");
  } else {
    Check(columns >= 0 && columns <= 2, "width outside 0 to 2");
  }
}

// Narrow and wide ambiguous widths differ only for ambiguous code points,
// which are 1 column then 2.
void CheckAmbiguity(int narrow, int wide) {
  Check(narrow == wide || (narrow == 1 && wide == 2),
        "WideAmbiguous changes a width other than from 1 to 2");
}

void Apply(const WidthSettings& settings, int tab_columns) {
  tessaline::width::SetTabColumnsForTesting(tab_columns);
  tessaline::width::ApplyWidthSettings(settings);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tessaline::width::InitializeWidth();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int tab_columns = data[0] % kMaxTabColumns + 1;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  constexpr WidthSettings kAllSettings[] = {{false, false}, {true, false}, {true, true}, {false, true}};
  for (const WidthSettings& settings : kAllSettings) {
    Apply(settings, tab_columns);
    const std::size_t expected = ReferenceWidth(text);
    Check(TextWidth(text) == expected, "TextWidth differs from the reference measure");
    Check(TextWidth(text) == expected, "TextWidth differs on the second (cached) measure");
    for (std::size_t pos = 0; pos < text.size();) {
      char32_t cp = 0;
      const std::size_t length = WellFormedLength(text, pos, cp);
      if (length == 0) {
        ++pos;
        continue;
      }
      CheckCodePoint(cp, settings, tab_columns);
      pos += length;
    }
    // Each piece between NUL bytes on its own, so that the cache holds
    // neighbouring texts of different widths.
    std::size_t piece_start = 0;
    for (std::size_t pos = 0; pos <= text.size(); ++pos) {
      if (pos == text.size() || text[pos] == '\0') {
        const std::string_view piece = text.substr(piece_start, pos - piece_start);
        Check(TextWidth(piece) == ReferenceWidth(piece), "TextWidth of a piece differs");
        piece_start = pos + 1;
      }
    }
  }

  // The input's first four bytes as one code point: WideAmbiguous only turns
  // 1 column into 2.
  if (size >= 4) {
    const char32_t cp =
        (static_cast<char32_t>(data[0]) << 24 | static_cast<char32_t>(data[1]) << 16 |
         static_cast<char32_t>(data[2]) << 8 | static_cast<char32_t>(data[3])) %
        0x110000u;
    Apply({false, false}, tab_columns);
    CheckCodePoint(cp, {false, false}, tab_columns);
    const int narrow = CodePointWidth(cp);
    Apply({true, false}, tab_columns);
    CheckCodePoint(cp, {true, false}, tab_columns);
    CheckAmbiguity(narrow, CodePointWidth(cp));
  }
  return 0;
}
