/*
 * Checks the UTF-8 helpers against tables of literal byte strings and code points. Decoding and
 * trimming compare results with hand-written values, while the length test also runs the encoder,
 * so the predicted and written sizes cannot drift apart. The tests share no state, and their
 * EXPECT checks let the remaining rows run after a mismatch.
 */
#include "util/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaline::util {
namespace {

TEST(Utf8Test, DecodesWellFormedAndRejectsMalformedBytes) {
  struct Case {
    std::string text;
    char32_t code_point;
    std::size_t length;
    bool well_formed;
  };
  const Case cases[] = {
      {"a", U'a', 1, true},
      {"\xC3\xA9", U'\u00E9', 2, true},
      {"\xE7\xBE\x8E", U'\u7F8E', 3, true},
      {"\xF0\x9F\x98\x80", U'\U0001F600', 4, true},
      {"\x80", kReplacementCharacter, 1, false},              // stray continuation
      {"\xC0\xAF", kReplacementCharacter, 1, false},          // overlong
      {"\xE0\x80\xAF", kReplacementCharacter, 1, false},      // overlong
      {"\xED\xA0\x80", kReplacementCharacter, 1, false},      // surrogate
      {"\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4, true},           // the last code point
      {"\xF4\x90\x80\x80", kReplacementCharacter, 1, false},  // above U+10FFFF
      {"\xF5\x80\x80\x80", kReplacementCharacter, 1, false},  // lead bytes F5..F7 would
      {"\xF7\xBF\xBF\xBF", kReplacementCharacter, 1, false},  // start U+140000 and up
      {"\xE7\xBE", kReplacementCharacter, 1, false},          // cut off
      {"\xFF", kReplacementCharacter, 1, false},
  };
  for (const Case& c : cases) {
    const Decoded d = DecodeAt(c.text, 0);
    // PrintToString escapes bytes that are not printable, so a malformed input can still be told
    // apart in the failure message.
    EXPECT_EQ(d.code_point, c.code_point) << testing::PrintToString(c.text);
    EXPECT_EQ(d.length, c.length) << testing::PrintToString(c.text);
    EXPECT_EQ(d.well_formed, c.well_formed) << testing::PrintToString(c.text);
    // The two functions report malformed input differently: for C0 AF, DecodeAt consumes 1 byte so
    // that a caller can move on, while Utf8SequenceLength gives 0.
    EXPECT_EQ(Utf8SequenceLength(c.text, 0), c.well_formed ? c.length : 0)
        << testing::PrintToString(c.text);
  }
  EXPECT_EQ(Utf8SequenceLength("a", 1), 0u);  // past the end
}

TEST(Utf8Test, TrimsUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string text;
    std::string trimmed;
  };
  // Trimming from the end has to step over whole characters: U+3000 takes three bytes. Inner
  // spaces stay, and a malformed FF byte stops the trimming like any other text.
  const Case cases[] = {
      {"", ""},
      {" \t\n\v\f\r", ""},
      {"  USD  ", "USD"},
      {"\u3000币种\u3000", "币种"},
      {"\u00A0\u1680\u2000\u200A\u2028\u2029\u202F\u205F\u0085x\u0085", "x"},
      {"\u200Bx\u200B", "\u200Bx\u200B"},  // ZERO WIDTH SPACE is not White_Space
      {" a b ", "a b"},
      {" \xFF ", "\xFF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrimWhiteSpace(c.text), c.trimmed) << testing::PrintToString(c.text);
  }
}

TEST(Utf8Test, EncodesEveryLength) {
  std::string out;
  // One string collects all four encodings, 1 + 2 + 3 + 4 = 10 bytes, so an AppendUtf8 that
  // overwrote earlier content would fail.
  for (const char32_t cp : {U'a', U'\u00E9', U'\u7F8E', U'\U0001F600'}) AppendUtf8(cp, out);
  EXPECT_EQ(out, "a\u00E9\u7F8E\U0001F600");
}

TEST(Utf8Test, LengthIsWhatTheEncoderWrites) {
  // The rows sit on both sides of each length change: 7F/80, 7FF/800 and FFFF/10000.
  const struct {
    char32_t cp;
    std::size_t length;
  } cases[] = {
      {U'\0', 1},  {0x7F, 1},   {0x80, 2},    {0x7FF, 2},    {0x800, 3},
      {0xFFFD, 3}, {0xFFFF, 3}, {0x10000, 4}, {0x10FFFF, 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8Length(c.cp), c.length) << static_cast<unsigned long>(c.cp);
    std::string out;
    AppendUtf8(c.cp, out);
    EXPECT_EQ(out.size(), c.length) << static_cast<unsigned long>(c.cp);
  }
}

}  // namespace
}  // namespace tessaline::util
