#include "table/width/letters.h"

#include <gtest/gtest.h>

namespace tessaline::width {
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

TEST(LettersTest, ClassAndUppercase) {
  for (const LetterCase& c : kCases) {
    const auto cp = static_cast<unsigned>(c.cp);
    EXPECT_EQ(LetterClassOf(c.cp), c.letter_class) << std::hex << "U+" << cp;
    EXPECT_EQ(static_cast<unsigned>(SimpleUppercase(c.cp)), static_cast<unsigned>(c.upper))
        << std::hex << "U+" << cp;
  }
}

}  // namespace
}  // namespace tessaline::width
