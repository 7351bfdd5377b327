/*
 * Checks ScanJson against literal JSON bodies held in the tests themselves. Table-driven tests pin
 * down the complete error text of a rejected body, the prepared body of an accepted one, and the
 * lengths of arrays held directly by a top-level object. Two further tests cover the offsets that
 * NumberLiteralAt turns back into the original literals, and nesting a million levels deep. Table
 * rows print their body on failure, so a broken case can be found without a debugger.
 */
#include "quote/json_scan.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tessaline::quote {
namespace {

// `error` is compared for equality with the whole message, so any change of wording in the scanner
// breaks rows here.
struct SyntaxCase {
  std::string body;
  std::string error;
};

TEST(ScanJsonTest, SyntaxErrorsNameTheCharacterAndWhatWasExpected) {
  // Some rows show which rule applies first. In "01" the 0 is already a complete number, so the 1
  // is reported as coming after the top-level value. After a comma an object expects a key and an
  // array expects a value, so "{\"code\":0,}" and "[1,]" fail with different texts.
  const std::vector<SyntaxCase> cases = {
      {"", "unexpected end of JSON input"},
      {" \r\n\t ", "unexpected end of JSON input"},
      {"{\"code\":0", "unexpected end of JSON input"},
      {"{\"code\":\"ab", "unexpected end of JSON input"},
      {"[1,", "unexpected end of JSON input"},
      {"tru", "unexpected end of JSON input"},
      {"-", "unexpected end of JSON input"},
      {"\"\\u12", "unexpected end of JSON input"},
      {"<html><body>502 Bad Gateway</body></html>",
       "invalid character '<' looking for beginning of value"},
      {"{\"code\" x}", "invalid character 'x' after object key"},
      {"{\"code\":0 \"data\":[]}", "invalid character '\"' after object key:value pair"},
      {"{\"code\":0,}", "invalid character '}' looking for beginning of object key string"},
      {"{code:0}", "invalid character 'c' looking for beginning of object key string"},
      {"[1 2]", "invalid character '2' after array element"},
      {"[1,]", "invalid character ']' looking for beginning of value"},
      {"{} {}", "invalid character '{' after top-level value"},
      {"01", "invalid character '1' after top-level value"},
      {"-x", "invalid character 'x' in numeric literal"},
      {"1.e5", "invalid character 'e' after decimal point in numeric literal"},
      {"1e+", "unexpected end of JSON input"},
      {"1e+x", "invalid character 'x' in exponent of numeric literal"},
      {"nul", "unexpected end of JSON input"},
      {"nulL", "invalid character 'L' in literal null (expecting 'l')"},
      {"trUe", "invalid character 'U' in literal true (expecting 'u')"},
      {"\"a\nb\"", "invalid character '\\n' in string literal"},
      {"\"a\x01\"", "invalid character '\\x01' in string literal"},
      {"\"\\x\"", "invalid character 'x' in string escape code"},
      {"\"\\u12g4\"", "invalid character 'g' in \\u hexadecimal character escape"},
      {"'a'", "invalid character '\\'' looking for beginning of value"},
      {"\\", "invalid character '\\\\' looking for beginning of value"},
      {"\xEF\xBB\xBF{}", "invalid character '\xEF\xBB\xBF' looking for beginning of value"},
      {"\xFF", "invalid character '\\xff' looking for beginning of value"},
      {"中", "invalid character '中' looking for beginning of value"},
      // A syntax error late in the body wins over anything earlier.
      {"{\"code\":\"x\",\"data\":5,]", "invalid character ']' looking for beginning of object key string"},
  };
  for (const SyntaxCase& c : cases) {
    const Result<ScannedJson> got = ScanJson(c.body);
    // ASSERT ends the whole test at the first body that is accepted, as there is then no error to
    // read. A wrong text is only an EXPECT, so the later rows still run.
    ASSERT_FALSE(got.ok()) << "body: " << c.body;
    EXPECT_EQ(got.error().text, c.error) << "body: " << c.body;
  }
}

struct RepairCase {
  std::string body;
  std::string text;
};

TEST(ScanJsonTest, RepairsStringsAndReplacesNumbers) {
  // Literals such as "\xFF" "b" are split because a hex escape takes in every hex digit that
  // follows, and b is one. The long-number rows sit on both sides of the limit: 300 digits before
  // the point stay as written, while 301 become 0 and lose their minus sign too.
  const std::vector<RepairCase> cases = {
      {"\"ok 中文 \\u4e2d\"", "\"ok 中文 \\u4e2d\""},
      // Each byte that is not part of valid UTF-8 becomes U+FFFD.
      {"\"a\xFF" "b\"", "\"a\xEF\xBF\xBD" "b\""},
      {"\"\xE4\xB8\"", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},          // cut short
      {"\"\xC0\x80\"", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},          // overlong
      {"\"\xED\xA0\x80\"", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // surrogate
      {"\"\xF4\x90\x80\x80\"", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      // Surrogate escapes: pairs stay, lone halves become \uFFFD.
      {"\"\\ud83d\\ude00\"", "\"\\ud83d\\ude00\""},
      {"\"\\ud83d\"", "\"\\uFFFD\""},
      {"\"\\ude00x\"", "\"\\uFFFDx\""},
      {"\"\\ud83d\\u0041\"", "\"\\uFFFD\\u0041\""},
      {"\"\\ud83d\\ud83d\\ude00\"", "\"\\uFFFD\\ud83d\\ude00\""},
      // Bytes outside strings are copied; numbers the library might not hold
      // (an exponent, more than 300 integer digits) become the stand-in 0.
      {" [1.5e999, -0, 123456789012345678901234567890] ", " [0, -0, 123456789012345678901234567890] "},
      {"[1e2,2.5E-3,-7.25]", "[0,0,-7.25]"},
      {"[" + std::string(300, '9') + ".5]", "[" + std::string(300, '9') + ".5]"},
      {"[-" + std::string(301, '9') + "]", "[0]"},
      // A repair late in the body keeps everything before and after it.
      {"{\"a\":[\"x\",\"\\ud800\"],\"b\":1}", "{\"a\":[\"x\",\"\\uFFFD\"],\"b\":1}"},
  };
  for (const RepairCase& c : cases) {
    const Result<ScannedJson> got = ScanJson(c.body);
    ASSERT_TRUE(got.ok()) << "body: " << c.body << " error: " << got.error().text;
    // Text needs the scanned body again, since a body without changes is not copied and the result
    // then views c.body itself.
    EXPECT_EQ(got->Text(c.body), c.text) << "body: " << c.body;
  }
}

TEST(ScanJsonTest, KeepsWhereEachNumberStartsInDocumentOrder) {
  const std::string body = "{\"a\":[1.5e999,-0],\"b\":{\"c\":7}}";
  const Result<ScannedJson> got = ScanJson(body);
  ASSERT_TRUE(got.ok());
  std::vector<std::string_view> literals;
  // The starts here are 6, 14 and 27. The literals are views, so `body` is a named string that
  // outlives them.
  for (std::size_t start : got->number_starts) literals.push_back(NumberLiteralAt(body, start));
  EXPECT_EQ(literals, (std::vector<std::string_view>{"1.5e999", "-0", "7"}));
  // A literal may also run to the very end of the body, with no delimiter after it.
  EXPECT_EQ(NumberLiteralAt("12", 0), "12");
}

TEST(ScanJsonTest, CountsTheElementsOfEachArrayInTheTopLevelObject) {
  // In the first row "data" counts 4 elements, whatever is nested in them, "e" counts 0, and the
  // repeated "data" adds its own entry of 1. A top-level array, or an array inside an inner
  // object, adds nothing.
  const struct {
    std::string body;
    std::vector<std::size_t> lengths;
  } cases[] = {
      {"{\"data\":[{},null,[1,[2,3]],{\"x\":[4]}],\"m\":\"s\",\"e\":[],\"data\":[1]}", {4, 0, 1}},
      {"[[1,2],[3]]", {}},
      {"{\"a\":{\"b\":[1,2]}}", {}},
  };
  for (const auto& c : cases) {
    const Result<ScannedJson> got = ScanJson(c.body);
    ASSERT_TRUE(got.ok()) << "body: " << c.body;
    EXPECT_EQ(got->envelope_array_lengths, c.lengths) << "body: " << c.body;
  }
}

TEST(ScanJsonTest, DeepNestingNeedsNoRecursion) {
  // With one stack frame per level, a million levels would overflow a stack of usual size.
  const std::size_t depth = 1'000'000;
  std::string deep = "{\"x\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
  EXPECT_TRUE(ScanJson(deep).ok());
  // The same depth left unclosed must end in the ordinary error for a body cut short.
  const Result<ScannedJson> cut = ScanJson(std::string(depth, '['));
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error().text, "unexpected end of JSON input");
}

}  // namespace
}  // namespace tessaline::quote
