#include "table/heading.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaline::table {
namespace {

struct LetterCase {
  char32_t cp;
  LetterClass letter_class;
  char32_t upper;
};

// General_Category and Simple_Uppercase_Mapping of Unicode 15.1.
const LetterCase kCases[] = {
    {U'a', LetterClass::kLower, U'A'},
    {U'z', LetterClass::kLower, U'Z'},
    {U'A', LetterClass::kUpper, U'A'},
    {U'Z', LetterClass::kUpper, U'Z'},
    {U'0', LetterClass::kDigit, U'0'},
    {U'9', LetterClass::kDigit, U'9'},
    {U' ', LetterClass::kOther, U' '},
    {U'_', LetterClass::kOther, U'_'},
    {0x00DF, LetterClass::kLower, 0x00DF},  // ß: no one-to-one upper case
    {0x00E9, LetterClass::kLower, 0x00C9},  // é
    {0x00FF, LetterClass::kLower, 0x0178},  // ÿ maps outside Latin-1
    {0x00C9, LetterClass::kUpper, 0x00C9},
    {0x01C5, LetterClass::kOther, 0x01C4},  // Dž is Lt, not Lu or Ll
    {0x03B1, LetterClass::kLower, 0x0391},  // α
    {0x0130, LetterClass::kUpper, 0x0130},
    {0x0131, LetterClass::kLower, 0x0049},  // dotless i
    {0x0660, LetterClass::kDigit, 0x0660},  // ARABIC-INDIC DIGIT ZERO
    {0x2160, LetterClass::kOther, 0x2160},  // ROMAN NUMERAL ONE is Nl
    {0x2170, LetterClass::kOther, 0x2160},  // SMALL ROMAN NUMERAL ONE is Nl
    {0xFF10, LetterClass::kDigit, 0xFF10},  // FULLWIDTH DIGIT ZERO
    {0xFF21, LetterClass::kUpper, 0xFF21},
    {0xFF41, LetterClass::kLower, 0xFF21},
    {0x4E2D, LetterClass::kOther, 0x4E2D},    // 中 is Lo
    {0x10428, LetterClass::kLower, 0x10400},  // DESERET SMALL LETTER LONG I
    {0x1E922, LetterClass::kLower, 0x1E900},  // ADLAM SMALL LETTER ALIF
    {0x1FBF0, LetterClass::kDigit, 0x1FBF0},  // SEGMENTED DIGIT ZERO
    {0x10FFFF, LetterClass::kOther, 0x10FFFF},
};

TEST(FormatHeadingTest, Examples) {
  struct Case {
    std::string text;
    std::string formatted;
  };
  const Case cases[] = {
      {"币种", "币种"},
      {"缩写", "缩写"},
      {"现汇买入价", "现汇买入价"},
      {"现钞买入价", "现钞买入价"},
      {"现汇卖出价", "现汇卖出价"},
      {"现钞卖出价", "现钞卖出价"},
      {"发布时间", "发布时间"},
      {"currencyCHName", "CURRENCY CH NAME"},
      {"userID", "USER ID"},
      {"PDFLoader", "PDF LOADER"},
      // "Z" and "a" are the last and first letters of their ASCII case ranges.
      {"fooZbar", "FOO ZBAR"},
      {"Zoo", "ZOO"},
      {"ABCz", "AB CZ"},
      {"Price2Buy", "PRICE 2 BUY"},
      {"foo_bar", "FOO BAR"},
      {"a__b", "A    B"},
      {"__", " "},
      {"_", ""},
      {"rate 1.5", "RATE 1 . 5"},
      {"名称.英文", "名称 英文"},
      {"A\nB", "A B"},
      {"价格\n元", "价格\n元"},
      {"", ""},
      {"   ", ""},
      {"a.b", "A . B"},  // runs a, ".", b joined by blanks: the "." stands between blanks
      {"x.", "X ."},
      // Each "." is judged on the text before any "." is replaced.
      {"x..", "X"},
      {"straße", "STRAßE"},  // no one-to-one upper case for ß
      {"café", "CAFÉ"},
      // Not well-formed: no runs, but "_", "." and case still apply, and each
      // malformed byte comes out as U+FFFD.
      {"ab\xFF", "AB\uFFFD"},
      {"PDFLoader\xFF", "PDFLOADER\uFFFD"},
      {"a_b.c\xC0", "A B C\uFFFD"},
      {"__\xFF  ", "\uFFFD"},
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatHeading(c.text), c.formatted) << testing::PrintToString(c.text);
  }
}

TEST(LettersTest, ClassAndUppercase) {
  for (const LetterCase& c : kCases) {
    const auto cp = static_cast<unsigned>(c.cp);
    EXPECT_EQ(LetterClassOf(c.cp), c.letter_class) << std::hex << "U+" << cp;
    EXPECT_EQ(static_cast<unsigned>(SimpleUppercase(c.cp)), static_cast<unsigned>(c.upper))
        << std::hex << "U+" << cp;
  }
}

}  // namespace
}  // namespace tessaline::table
