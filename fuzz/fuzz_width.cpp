// TextWidth and CodePointWidth under all four combinations of the width
// settings. Input: one byte choosing the width settings (bits 0-1) and the tab
// width (bits 2-6, plus 1), then the text. At start-up every code point is
// checked once under all four settings (CheckEveryCodePoint).
//
// Checked for every text: TextWidth equals a plain reference measure (escape
// sequences removed, then CodePointWidth of every decoded code point, 1 for a
// byte that starts no well-formed sequence), a second measure (from the cache)
// agrees, the text measures the same behind a run of ASCII that moves it
// across the measuring's piece boundaries, and the text's code points obey
// the rules that hold whatever the width classes say.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "table/width/tab_width.h"
#include "table/width/testing/code_point_width.h"
#include "table/width/testing/width_testing.h"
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
// The kept bytes TextWidth measures at a time in a text with escape sequences.
constexpr std::size_t kPieceBytes = 4096;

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

std::size_t ReferenceWidth(std::string_view text, const WidthSettings& settings) {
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
    const int columns = CodePointWidth(cp, settings);
    Check(columns >= 0, "CodePointWidth is negative");
    width += static_cast<std::size_t>(columns);
    pos += length;
  }
  return width;
}

// Rules of one code point that hold whatever its width class.
void CheckCodePoint(char32_t cp, const WidthSettings& settings, int tab_columns) {
  const int columns = CodePointWidth(cp, settings);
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

void Apply(const WidthSettings& settings, int tab_columns) {
  tessaline::width::SetTabColumnsForTesting(tab_columns);
  tessaline::width::ApplyWidthSettings(settings);
}

// Applies the settings unless they are in force already: emptying the width
// cache costs more than measuring a short text, so consecutive inputs with the
// same setting byte keep it.
void ApplyIfChanged(const WidthSettings& settings, int tab_columns) {
  static WidthSettings applied_settings;
  static int applied_tab_columns = 0;
  if (applied_tab_columns == tab_columns && applied_settings == settings) return;
  Apply(settings, tab_columns);
  applied_settings = settings;
  applied_tab_columns = tab_columns;
}

std::string Utf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

constexpr WidthSettings kAllSettings[] = {
    {false, false}, {true, false}, {true, true}, {false, true}};
constexpr int kDefaultTabColumns = 8;

// Every code point once, under all four settings: the rules that hold
// whatever the width classes say, WideAmbiguous turning only 1 column into 2,
// and TextWidth of the code point's UTF-8 (surrogates excepted: their bytes
// are malformed) agreeing with CodePointWidth.
void CheckEveryCodePoint() {
  static int widths[2][0x110000];
  for (std::size_t s = 0; s < 4; ++s) {
    Apply(kAllSettings[s], kDefaultTabColumns);
    for (char32_t cp = 0; cp < 0x110000; ++cp) {
      const int columns = CodePointWidth(cp, kAllSettings[s]);
      if (s < 2) widths[s][cp] = columns;
      const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
      if (!surrogate && TextWidth(Utf8(cp)) != static_cast<std::size_t>(columns)) {
        std::fprintf(stderr, "U+%04X, settings %zu:\n", static_cast<unsigned>(cp), s);
        Check(false, "TextWidth of one code point differs from CodePointWidth");
      }
      CheckCodePoint(cp, kAllSettings[s], kDefaultTabColumns);
    }
  }
  for (char32_t cp = 0; cp < 0x110000; ++cp) {
    if (!(widths[0][cp] == widths[1][cp] || (widths[0][cp] == 1 && widths[1][cp] == 2))) {
      std::fprintf(stderr, "U+%04X: %d without WideAmbiguous, %d with it\n",
                   static_cast<unsigned>(cp), widths[0][cp], widths[1][cp]);
      Check(false, "WideAmbiguous changes a width other than from 1 to 2");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tessaline::width::InitializeWidth();
  CheckEveryCodePoint();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const WidthSettings& settings = kAllSettings[data[0] & 3u];
  const int tab_columns = (data[0] >> 2) % kMaxTabColumns + 1;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  ApplyIfChanged(settings, tab_columns);

  const std::size_t expected = ReferenceWidth(text, settings);
  Check(TextWidth(text) == expected, "TextWidth differs from the reference measure");
  Check(TextWidth(text) == expected, "TextWidth differs on the second (cached) measure");
  if (text.find(kEsc) != std::string_view::npos) {
    // A text with escape sequences is measured a few kilobytes of kept bytes
    // at a time; behind a run of ASCII (which joins nothing and starts no
    // sequence) its bytes fall on either side of such a boundary.
    for (const std::size_t before : {kPieceBytes - 1, kPieceBytes - 2, kPieceBytes - 3,
                                     kPieceBytes - 1 - text.size() / 2 % kPieceBytes}) {
      const std::string shifted = std::string(before, 'a') + std::string(text);
      Check(TextWidth(shifted) == before + expected, "TextWidth differs behind an ASCII run");
    }
  }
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
      Check(TextWidth(piece) == ReferenceWidth(piece, settings), "TextWidth of a piece differs");
      piece_start = pos + 1;
    }
  }
  return 0;
}
