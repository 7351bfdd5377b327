#include "table/width/text_width.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "table/width/tab_width.h"
#include "table/width/testing/code_point_width.h"
#include "table/width/testing/width_testing.h"
#include "table/width/width_settings.h"
#include "tests/support/test_support.h"
#include "util/utf8.h"

namespace tessaline::width {
namespace {

constexpr WidthSettings kPlain{false, false};
constexpr WidthSettings kWide{true, false};
constexpr WidthSettings kWideNarrowBox{true, true};

// UTF-8 of one code point; surrogates are encoded like any other value.
std::string Utf8(char32_t cp) {
  std::string out;
  util::AppendUtf8(cp, out);
  return out;
}

std::string Hex(std::string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    out += {' ', kDigits[byte >> 4], kDigits[byte & 0xF]};
  }
  return out;
}

// Every test here measures with a tab width of 8 and the settings it names.
class TextWidthTest : public ::testing::Test {
 protected:
  void SetUp() override { Use(kPlain); }
  void TearDown() override {
    SetTabColumnsForTesting(0);
    Use(kPlain);
  }
  static void Use(WidthSettings settings) {
    SetTabColumnsForTesting(8);
    ApplyWidthSettings(settings);
  }
};

struct WidthCase {
  std::string text;
  std::size_t plain;            // both settings clear
  std::size_t wide;             // WideAmbiguous
  std::size_t wide_narrow_box;  // WideAmbiguous and NarrowBoxDrawing
};

// Expected values follow East_Asian_Width of Unicode 17.0 and
// General_Category of Unicode 15.1.
const std::vector<WidthCase>& Cases() {
  static const std::vector<WidthCase> cases = {
      // The quotation table's texts.
      {"美元", 4, 4, 4},
      {"USD", 3, 3, 3},
      {"币种", 4, 4, 4},
      {"缩写", 4, 4, 4},
      {"现汇买入价", 10, 10, 10},
      {"现钞买入价", 10, 10, 10},
      {"现汇卖出价", 10, 10, 10},
      {"现钞卖出价", 10, 10, 10},
      {"发布时间", 8, 8, 8},
      {"2025-11-04 10:30:00", 19, 19, 19},
      {"美元 USD 711.52 705.74 714.52 714.52 2025-01-02 10:30:00", 56, 56, 56},
      // ASCII and control characters.
      {"", 0, 0, 0},
      {" ", 1, 1, 1},
      {"\t", 8, 8, 8},
      {"a\tb", 10, 10, 10},
      {"\a", 0, 0, 0},
      {"\x1b", 0, 0, 0},
      {"a\a", 1, 1, 1},
      {"\x7f", 0, 0, 0},
      {std::string(1, '\0') + "ab", 2, 2, 2},
      {"abcdefghijklmnop\tq\x7f", 25, 25, 25},  // past the 8-byte fast path
      // The last bytes of a text are checked in one block with bytes
      // before them that are not printable ASCII.
      {"12345678中ab", 12, 12, 12},
      {"中文中文中abcde", 15, 15, 15},
      {"中文中文中abc\x7f"
       "de",
       15, 15, 15},
      {"中文中文中abcdefghijklmnopqrstu", 31, 31, 31},
      {"中文中文中abcdefghijklmnopqrs\tu", 38, 38, 38},
      {"abcdefghi\x7f", 9, 9, 9},
      {"abcdefghij\t", 18, 18, 18},
      {"abcdefghij\x1b[0m", 10, 10, 10},
      {"\u00e9abcdefgh", 9, 10, 10},
      // Ambiguous characters (East_Asian_Width A) and combining marks.
      {"\u00e9", 1, 2, 2},
      {"e\u0301", 1, 1, 1},
      {"\u2026", 1, 2, 2},
      {"\u20ac", 1, 2, 2},
      {"\u00ad", 0, 0, 0},  // SOFT HYPHEN, Cf
      {"\u200b", 0, 0, 0},
      {"\u200d", 0, 0, 0},
      {"\ufe0f", 0, 0, 0},
      {"\u0085", 0, 0, 0},  // C1 control
      {"\ue000", 1, 2, 2},  // private use
      // U+FFFD and malformed UTF-8: one column per bad byte.
      {"\ufffd", 1, 1, 1},
      {"\xff", 1, 1, 1},
      {"\xed\xa0\x80", 3, 3, 3},      // encoded surrogate
      {"\xc0\xaf", 2, 2, 2},          // overlong '/'
      {"\xe0\x80\xaf", 3, 3, 3},      // overlong three-byte form
      {"\xf0\x80\x80\xaf", 4, 4, 4},  // overlong four-byte form
      {"\xf4\x90\x80\x80", 4, 4, 4},  // above U+10FFFF
      {"\xf5\x80\x80\x80", 4, 4, 4},
      {"\x80", 1, 1, 1},      // stray continuation byte
      {"\xe4\xb8", 2, 2, 2},  // cut-off 中
      {"\xe4\xb8"
       "a",
       3, 3, 3},
      {"\xe4\xb8\xad\xe4", 3, 3, 3},
      {"\xf0\x9f\x98", 3, 3, 3},  // cut-off U+1F600
      // Runs of Han and Hangul, broken by bad bytes at several offsets.
      {"中中中\xe4\xb8"
       "a",
       9, 9, 9},
      {"中\xe4"
       "A中",
       6, 6, 6},
      {"中\xe4\xc0\xad中中", 9, 9, 9},
      {"中中中中中\xad", 11, 11, 11},
      {"한국어 日本語のテキスト", 23, 23, 23},
      {"\ue000\ue001中", 4, 6, 6},
      // Box drawing under the settings.
      {"\u2500", 1, 2, 1},
      {"\u2573", 1, 2, 1},  // last ambiguous box drawing character (17.0)
      {"\u257f", 1, 1, 1},  // EAW N (17.0)
      {"\u2580", 1, 2, 2},  // UPPER HALF BLOCK, outside U+2500..U+257F
      {"\u2502\u2500\u253c", 3, 6, 3},
      // Emoji sequences and flags: the sum of their code points.
      {"\U0001f600", 2, 2, 2},
      {"\u2764\ufe0f", 1, 1, 1},
      {"\U0001f1e8\U0001f1f3", 4, 4, 4},
      {"\U0001f468\u200d\U0001f469\u200d\U0001f467", 6, 6, 6},
      // Four-byte sequences in the other planes.
      {"\U00020000\U0003fffd", 4, 4, 4},  // planes 2 and 3 default to W
      {"\U0003fffe\U00040000", 2, 2, 2},  // noncharacter, unassigned plane 4
      {"\U000e0001\U000e0100", 0, 0, 0},  // LANGUAGE TAG, VARIATION SELECTOR-17
      {"\U000f0000\U0010fffd", 2, 4, 4},  // supplementary private use
      {"\U00016fe4\U0001171e", 0, 0, 0},
      // Half-width and full-width forms.
      {"\uff71", 1, 1, 1},
      {"\uff21", 2, 2, 2},
      {"\u3000", 2, 2, 2},
      // Escape sequences.
      {"\x1b[31m美元\x1b[0m", 4, 4, 4},
      {"\x1b]0;title\a"
       "x",
       1, 1, 1},
      {"\x1b]0;title", 8, 8, 8},
      {"\x1b]0;title\x1b\\x", 1, 1, 1},
      {"\x1b]0;ti\ntle\a", 8, 8, 8},  // a line feed ends no OSC
      {"\x1b"
       "c",
       1, 1, 1},
      {"\x1b[31", 3, 3, 3},
      {"\x1b[31\x1b[0m", 3, 3, 3},
      {"\x1b[1;2 q!", 1, 1, 1},  // parameters, intermediate, final
      {"\x1b[2~", 0, 0, 0},      // final bytes run from 0x40 '@' ...
      {"\x1b[@", 0, 0, 0},
      {"\x1b[2\x7f", 2, 2, 2},               // ... to 0x7E '~'; DEL ends no sequence
      {"\x1b]a\x1b]b\nc\x1b]d\a", 5, 5, 5},  // the second OSC shares the first's end
      {"\xe4\xb8\x1b[0m\xad", 2, 2, 2},      // removal joins the bytes of 中
      {"\x1b]\u00e9\a\u00e9", 1, 2, 2},
  };
  return cases;
}

TEST_F(TextWidthTest, MeasuresEdgeCasesUnderEachSetting) {
  for (const WidthCase& c : Cases()) {
    Use(kPlain);
    EXPECT_EQ(TextWidth(c.text), c.plain) << "text:" << Hex(c.text);
    Use(kWide);
    EXPECT_EQ(TextWidth(c.text), c.wide) << "wide, text:" << Hex(c.text);
    Use(kWideNarrowBox);
    EXPECT_EQ(TextWidth(c.text), c.wide_narrow_box) << "wide, narrow box, text:" << Hex(c.text);
  }
}

TEST_F(TextWidthTest, CachedResultsMatchFirstMeasurement) {
  for (const WidthCase& c : Cases()) {
    EXPECT_EQ(TextWidth(c.text), c.plain) << "text:" << Hex(c.text);
    EXPECT_EQ(TextWidth(c.text), c.plain) << "again, text:" << Hex(c.text);
  }
}

// The same text measured under one value of WideAmbiguous, then the other:
// the width kept in WidthCache under the first is not the answer under the
// second. (ApplyWidthSettings empties the cache; the cache's key holds the
// setting as well, which WidthCacheTest.KeyedByTextAndSetting checks.)
TEST_F(TextWidthTest, NewSettingsAreNotAnsweredFromTheCache) {
  Use(kPlain);
  EXPECT_EQ(TextWidth("\u00e9\u00e9"), 2u);
  ApplyWidthSettings(kWide);
  EXPECT_EQ(TextWidth("\u00e9\u00e9"), 4u);
}

TEST_F(TextWidthTest, TabUsesTabColumns) {
  SetTabColumnsForTesting(3);
  ApplyWidthSettings(kPlain);
  EXPECT_EQ(TextWidth("\t"), 3u);
  EXPECT_EQ(TextWidth("\t\t"), 6u);
  EXPECT_EQ(CodePointWidth(U'\t', kPlain), 3);
}

struct CodePointCase {
  char32_t cp;
  int plain;
  int wide;
  const char* why;
};

// Boundaries of the generated ranges, checked by hand against the named data.
const CodePointCase kCodePoints[] = {
    {0x0000, 0, 0, "NUL"},
    {0x001F, 0, 0, "last C0 control"},
    {0x0020, 1, 1, "space"},
    {0x007E, 1, 1, "tilde"},
    {0x007F, 0, 0, "DELETE"},
    {0x0080, 0, 0, "first C1 control"},
    {0x009F, 0, 0, "last C1 control"},
    {0x00A0, 1, 1, "NO-BREAK SPACE, EAW N (17.0)"},
    {0x00A1, 1, 2, "INVERTED EXCLAMATION MARK, EAW A (17.0)"},
    {0x02FF, 1, 1, "last spacing modifier letter, EAW N"},
    {0x0300, 0, 0, "first combining diacritic, Mn (15.1)"},
    {0x036F, 0, 0, "last combining diacritic, Mn (15.1)"},
    {0x0370, 1, 1, "GREEK CAPITAL LETTER HETA, EAW N"},
    {0x0897, 1, 1, "Mn only since Unicode 16.0; unassigned in 15.1"},
    {0x1100, 2, 2, "first Hangul Jamo leading consonant, EAW W"},
    {0x115F, 2, 2, "HANGUL CHOSEONG FILLER, EAW W"},
    {0x1160, 1, 1, "HANGUL JUNGSEONG FILLER, Lo, EAW N (17.0)"},
    {0x1171E, 0, 0, "AHOM CONSONANT SIGN MEDIAL RA, listed as Zero"},
    {0x200B, 0, 0, "ZERO WIDTH SPACE, Cf (15.1)"},
    {0x200F, 0, 0, "RIGHT-TO-LEFT MARK, Cf"},
    {0x2010, 1, 2, "HYPHEN, EAW A"},
    {0x2028, 0, 0, "LINE SEPARATOR, listed as Zero"},
    {0x2029, 0, 0, "PARAGRAPH SEPARATOR, listed as Zero"},
    {0x2060, 0, 0, "WORD JOINER, Cf"},
    {0x2064, 0, 0, "INVISIBLE PLUS, Cf"},
    {0x231A, 2, 2, "WATCH, EAW W (17.0)"},
    {0x2E80, 2, 2, "first CJK radical, EAW W"},
    {0x2FFF, 2, 2, "last ideographic description character, EAW W (17.0)"},
    {0x302A, 0, 0, "Mn although EAW W"},
    {0x302D, 0, 0, "Mn although EAW W"},
    {0x302E, 2, 2, "HANGUL SINGLE DOT TONE MARK, Mc, EAW W"},
    {0x3099, 0, 0, "Mn although EAW W"},
    {0x309A, 0, 0, "Mn although EAW W"},
    {0x3400, 2, 2, "first CJK Extension A ideograph"},
    {0x4DBF, 2, 2, "last CJK Extension A ideograph"},
    {0x4DC0, 2, 2, "HEXAGRAM FOR THE CREATIVE HEAVEN, EAW W since 16.0"},
    {0x4E00, 2, 2, "first CJK unified ideograph"},
    {0x9FFF, 2, 2, "last of U+4E00..U+9FFF, W by default if unassigned"},
    {0xA4D0, 1, 1, "LISU LETTER BA, EAW N"},
    {0xD7A3, 2, 2, "last Hangul syllable, EAW W"},
    {0xD7A4, 1, 1, "unassigned after the Hangul syllables, EAW N"},
    {0xD800, 1, 1, "surrogate, EAW N"},
    {0xE000, 1, 2, "first private use"},
    {0xF8FF, 1, 2, "last private use in the BMP"},
    {0xF900, 2, 2, "first CJK compatibility ideograph"},
    {0xFAFF, 2, 2, "unassigned, W by default"},
    {0xFE00, 0, 0, "VARIATION SELECTOR-1, Mn"},
    {0xFE0F, 0, 0, "VARIATION SELECTOR-16, Mn"},
    {0xFE10, 2, 2, "PRESENTATION FORM FOR VERTICAL COMMA, EAW W"},
    {0xFEFF, 0, 0, "ZERO WIDTH NO-BREAK SPACE, Cf"},
    {0xFF01, 2, 2, "first full-width form, EAW F"},
    {0xFF60, 2, 2, "FULLWIDTH RIGHT WHITE PARENTHESIS, EAW F"},
    {0xFF61, 1, 1, "first half-width form, EAW H"},
    {0xFFFD, 1, 1, "REPLACEMENT CHARACTER, EAW A but Narrow"},
    {0xFFFC, 1, 1, "OBJECT REPLACEMENT CHARACTER, EAW N"},
    {0xFFFE, 0, 0, "noncharacter, listed as Zero"},
    {0xFFFF, 0, 0, "noncharacter, listed as Zero"},
    {0x16FE4, 0, 0, "KHITAN SMALL SCRIPT FILLER, Mn although EAW W"},
    {0x1F1E5, 1, 1, "before the regional indicators, EAW N"},
    {0x1F1E6, 2, 2, "first regional indicator, Wide although EAW N"},
    {0x1F1FF, 2, 2, "last regional indicator"},
    {0x1F300, 2, 2, "CYCLONE, EAW W"},
    {0x1F600, 2, 2, "GRINNING FACE, EAW W"},
    {0x1FFFE, 1, 1, "noncharacter, EAW N"},
    {0x20000, 2, 2, "first of plane 2"},
    {0x2FFFD, 2, 2, "last of plane 2 that defaults to W"},
    {0x2FFFE, 1, 1, "noncharacter, Narrow"},
    {0x30000, 2, 2, "first of plane 3"},
    {0x3FFFD, 2, 2, "last of plane 3 that defaults to W"},
    {0x3FFFE, 1, 1, "noncharacter, Narrow"},
    {0x40000, 1, 1, "unassigned plane 4, EAW N"},
    {0xE0001, 0, 0, "LANGUAGE TAG, Cf"},
    {0xE0020, 0, 0, "first tag character, Cf"},
    {0xE007F, 0, 0, "CANCEL TAG, Cf"},
    {0xE0100, 0, 0, "VARIATION SELECTOR-17, Mn"},
    {0xE01EF, 0, 0, "VARIATION SELECTOR-256, Mn"},
    {0xE01F0, 1, 1, "unassigned after the variation selectors"},
    {0xF0000, 1, 2, "first supplementary private use"},
    {0xFFFFD, 1, 2, "last of plane 15 private use"},
    {0xFFFFE, 1, 1, "noncharacter, EAW N"},
    {0x100000, 1, 2, "first of plane 16 private use"},
    {0x10FFFD, 1, 2, "last of plane 16 private use"},
    {0x10FFFF, 1, 1, "last code point, noncharacter"},
    {0x110000, 1, 1, "beyond Unicode: counted as U+FFFD"},
};

TEST_F(TextWidthTest, CodePointWidthAtRangeBoundaries) {
  for (const CodePointCase& c : kCodePoints) {
    Use(kPlain);
    EXPECT_EQ(CodePointWidth(c.cp, kPlain), c.plain)
        << std::hex << "U+" << static_cast<unsigned>(c.cp) << " " << c.why;
    Use(kWide);
    EXPECT_EQ(CodePointWidth(c.cp, kWide), c.wide)
        << std::hex << "U+" << static_cast<unsigned>(c.cp) << " " << c.why;
  }
}

TEST_F(TextWidthTest, BoxDrawingNarrowOnlyInsideItsBlock) {
  Use(kWideNarrowBox);
  EXPECT_EQ(CodePointWidth(0x24FF, kWideNarrowBox), 2);  // CIRCLED DIGIT ZERO, EAW A
  EXPECT_EQ(CodePointWidth(0x2500, kWideNarrowBox), 1);
  EXPECT_EQ(CodePointWidth(0x257F, kWideNarrowBox), 1);
  EXPECT_EQ(CodePointWidth(0x2580, kWideNarrowBox), 2);
}

// TextWidth walks the tables by UTF-8 bytes, CodePointWidth by code point;
// both must agree on every code point.
TEST_F(TextWidthTest, ByteAndCodePointLookupsAgreeEverywhere) {
  for (WidthSettings settings : {kPlain, kWide, kWideNarrowBox}) {
    Use(settings);
    for (char32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
      if (cp >= 0xD800 && cp <= 0xDFFF) continue;
      const std::string text = Utf8(cp);
      const auto expected = static_cast<std::size_t>(CodePointWidth(cp, settings));
      if (TextWidth(text) != expected) {
        ADD_FAILURE() << std::hex << "U+" << static_cast<unsigned>(cp);
        return;
      }
    }
  }
}

// Random texts made of code points and of bytes that cannot join their
// neighbours: each measures the sum of its pieces, wherever the pieces fall
// relative to the eight-byte steps of the ASCII and Han paths.
TEST_F(TextWidthTest, RandomTextsMeasureTheSumOfTheirPieces) {
  struct Piece {
    std::string bytes;
    std::size_t columns[3];  // plain, wide, wide with narrow box drawing
  };
  const Piece pieces[] = {
      {"a", {1, 1, 1}},          {" ", {1, 1, 1}},          {"\t", {8, 8, 8}},
      {"\a", {0, 0, 0}},         {"中", {2, 2, 2}},         {"文", {2, 2, 2}},
      {"한", {2, 2, 2}},         {"あ", {2, 2, 2}},         {"\u00e9", {1, 2, 2}},
      {"\u0301", {0, 0, 0}},     {"\u2500", {1, 2, 1}},     {"\u2580", {1, 2, 2}},
      {"\ue000", {1, 2, 2}},     {"\uff21", {2, 2, 2}},     {"\U0001f600", {2, 2, 2}},
      {"\U0001f1e8", {2, 2, 2}}, {"\U0010fffd", {1, 2, 2}}, {"\ufffd", {1, 1, 1}},
      {"\xff", {1, 1, 1}},       {"\x80", {1, 1, 1}},       {"\xc0", {1, 1, 1}},
  };
  std::uint32_t state = 2024;
  const auto next = [&state](std::uint32_t bound) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % bound;
  };
  const WidthSettings settings[] = {kPlain, kWide, kWideNarrowBox};
  for (std::size_t s = 0; s < std::size(settings); ++s) {
    Use(settings[s]);
    for (int round = 0; round < 3000; ++round) {
      std::string text;
      std::size_t expected = 0;
      const std::uint32_t count = next(40);
      for (std::uint32_t k = 0; k < count; ++k) {
        const Piece& piece = pieces[next(std::size(pieces))];
        text += piece.bytes;
        expected += piece.columns[s];
      }
      ASSERT_EQ(TextWidth(text), expected) << "settings " << s << ", text:" << Hex(text);
    }
  }
}

// One byte that is not printable ASCII at each place of a long ASCII run:
// the run is measured in blocks of sixteen and eight bytes, and every byte
// of a block must be looked at.
TEST_F(TextWidthTest, EveryByteOfAnAsciiBlockCounts) {
  struct Odd {
    char byte;
    std::size_t columns;
  };
  const Odd odd_bytes[] = {{'\0', 0}, {'\x1f', 0}, {'\x7f', 0},
                           {'\t', 8}, {'\x80', 1}, {'\xff', 1}};
  for (const Odd& odd : odd_bytes) {
    for (std::size_t at = 0; at < 40; ++at) {
      std::string text = "\u00e9" + std::string(40, 'a');  // starts non-ASCII
      text[2 + at] = odd.byte;
      EXPECT_EQ(TextWidth(text), 1 + 39 + odd.columns) << "text:" << Hex(text);
    }
  }
}

// A text that holds escape sequences is measured a few kilobytes of kept
// bytes at a time; a character cut by the end of a piece, or split by a
// sequence removed at that place, is measured whole all the same.
TEST_F(TextWidthTest, CharactersAcrossThePiecesOfAnEscapedText) {
  struct Piece {
    std::string bytes;
    std::size_t columns;
  };
  const Piece pieces[] = {{"\u00e9", 1},
                          {"中", 2},
                          {"\U0001f600", 2},
                          {"\xe4\xb8"
                           "a",
                           3},
                          {"\xe4\xb8\x1b[0m\xad", 2}};  // 中 once the sequence is gone
  for (const Piece& piece : pieces) {
    for (std::size_t lead = 4080; lead < 4100; ++lead) {
      const std::string text =
          "\x1b[0m" + std::string(lead, 'a') + piece.bytes + piece.bytes + "\x1b]0;t\a";
      EXPECT_EQ(TextWidth(text), lead + 2 * piece.columns)
          << lead << " bytes before" << Hex(piece.bytes);
    }
  }
}

// Tab expansion beside the escape sequences that could take in its blanks.
TEST_F(TextWidthTest, ExpandedBytesWidthAndText) {
  struct Case {
    std::string_view text;
    std::uint64_t bytes;
    std::size_t width;
    std::string expanded;
  };
  const Case cases[] = {
      {"", 0, 0, ""},
      {"USD", 3, 3, "USD"},
      {"a\tb", 10, 10, "a        b"},
      {"\t美元\t", 22, 20, "        美元        "},
      // Expanded, the blanks are a control sequence's intermediate bytes, and
      // the whole sequence is taken out; a tab would have ended it.
      {"\x1b[\tm", 11, 0, "\x1b[        m"},
      {"\x1b[1;2\t\tmx", 23, 1, "\x1b[1;2                mx"},
      // Blanks cannot come before a parameter byte: no sequence, all kept.
      {"\x1b[\t1m", 12, 11, "\x1b[        1m"},
      // The tab is inside an operating system command, whose blanks go with it.
      {"\x1b]0;\t\x07x", 14, 1, "\x1b]0;        \x07x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExpandedBytes(c.text), c.bytes) << ::testing::PrintToString(c.text);
    EXPECT_EQ(ExpandedWidth(c.text), c.width) << ::testing::PrintToString(c.text);
    std::string out = ">";
    AppendExpandingTabs(c.text, out);
    EXPECT_EQ(out, ">" + c.expanded);
  }
}

// ExpandedWidth measures without making the expanded text, yet must measure
// what TextWidth makes of it: random texts of escape sequence pieces, tabs
// and characters, at several tab widths, some long enough to be measured in
// several pieces.
TEST_F(TextWidthTest, ExpandedWidthIsTheWidthOfTheExpandedText) {
  const std::string_view pieces[] = {"\x1b", "[",  "]",  "\t", " ",  "0",        ";",     "m",
                                     "\a",   "\\", "\n", "a",  "美", "\xe4\xb8", "\u00e9"};
  std::uint32_t state = 2025;
  const auto next = [&state](std::uint32_t bound) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % bound;
  };
  for (const int tab_columns : {1, 3, 8, 32}) {
    SetTabColumnsForTesting(tab_columns);
    ApplyWidthSettings(kPlain);
    for (int round = 0; round < 2000; ++round) {
      std::string text;
      const std::uint32_t count = round % 50 == 0 ? 3000 : next(30);
      for (std::uint32_t k = 0; k < count; ++k) text += pieces[next(std::size(pieces))];
      std::string expanded;
      AppendExpandingTabs(text, expanded);
      ASSERT_EQ(ExpandedWidth(text), TextWidth(expanded))
          << "tab width " << tab_columns << ", text:" << Hex(text);
    }
  }
}

TEST_F(TextWidthTest, InitializeWidthReadsTheEnvironment) {
  using testing::ScopedEnv;
  ScopedEnv term("TERM", "xterm-256color");
  ScopedEnv east_asian(kEastAsianVariable, "yes");
  // é is East Asian Ambiguous, and so is ─, unless box drawing is narrow:
  // 2 + 1 columns under {wide, narrow box drawing}, 1 + 1 under {narrow}.
  InitializeWidth();
  EXPECT_EQ(TextWidth("\u00e9\u2500"), 3u);
  ScopedEnv off(kEastAsianVariable, "off");
  InitializeWidth();
  EXPECT_EQ(TextWidth("\u00e9\u2500"), 2u);
}

TEST_F(TextWidthTest, ManyThreadsGetCorrectWidths) {
  // More distinct texts than the cache holds, so threads hit, miss and evict
  // at the same time.
  std::vector<std::string> texts;
  for (int i = 0; i < 9000; ++i) {
    texts.push_back("美元" + std::to_string(i) + "\u00e9");
  }
  const auto expected = [](std::size_t i) { return 4 + std::to_string(i).size() + 1; };
  std::vector<int> failures(4, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < failures.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        for (std::size_t i = t; i < texts.size(); i += 1 + t) {
          if (TextWidth(texts[i]) != expected(i)) ++failures[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < failures.size(); ++t) {
    EXPECT_EQ(failures[t], 0) << "thread " << t;
  }
}

}  // namespace
}  // namespace tessaline::width
