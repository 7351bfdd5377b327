/*
 * Runs JsonReader over small in-memory bodies and compares tokens, resolved strings and complete
 * error texts with tables of expected results. Two helpers call Next until it gives kEnd or
 * kError: SyntaxError keeps only the outcome, while Tokens spells out the whole stream as words,
 * taking each string through Resolved before the next call replaces it. The reader holds only a
 * view, so each body stays alive for as long as its reader and the views taken from it are in use.
 * Further tests call Next by hand where the order of calls or the raw form of a string matters.
 */
#include "quote/json_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tessaline::quote {
namespace {

// The syntax error that reading the whole body meets, if any.
std::optional<std::string> SyntaxError(std::string_view body) {
  JsonReader reader(body);
  for (;;) {
    const JsonToken token = reader.Next();
    if (token == JsonToken::kEnd) return std::nullopt;
    // error() is a reference into the reader; returning it copies the text into the optional
    // before the reader is destroyed.
    if (token == JsonToken::kError) return reader.error();
  }
}

// Starts from an empty string, so the result is exactly the appended text, and it owns its bytes
// where a view would still depend on the body.
std::string Resolved(JsonText text) {
  std::string out;
  AppendJsonText(text, out);
  return out;
}

// The tokens of a body, one word each: { } [ ] for containers, K:key and
// S:text with the text resolved, N:literal for a number, true false null,
// then "end" or "error".
std::string Tokens(std::string_view body) {
  JsonReader reader(body);
  std::string out;
  for (;;) {
    const JsonToken token = reader.Next();
    // Each case appends at least one character, so `out` is empty only before the first token and
    // every later word, "end" and "error" included, gets one space in front: the body 12 gives
    // "N:12 end".
    if (!out.empty()) out += ' ';
    switch (token) {
      case JsonToken::kBeginObject:
        out += '{';
        break;
      case JsonToken::kEndObject:
        out += '}';
        break;
      case JsonToken::kBeginArray:
        out += '[';
        break;
      case JsonToken::kEndArray:
        out += ']';
        break;
      case JsonToken::kKey:
        // An empty key leaves a bare "K:", so {"":false} reads "{ K: false } end".
        out += "K:" + Resolved(reader.text());
        break;
      case JsonToken::kString:
        out += "S:" + Resolved(reader.text());
        break;
      case JsonToken::kNumber:
        // The view is turned into a std::string because a literal and a string_view cannot be
        // joined with +.
        out += "N:" + std::string(reader.number());
        break;
      case JsonToken::kTrue:
        out += "true";
        break;
      case JsonToken::kFalse:
        out += "false";
        break;
      case JsonToken::kNull:
        out += "null";
        break;
      case JsonToken::kEnd:
        return out + "end";
      case JsonToken::kError:
        // Words already collected stay in front, which shows how far the reader came: [1,{"a" 2}]
        // gives "[ N:1 { error", with no K:a because a key is reported only once its colon has
        // been read.
        return out + "error";
    }
  }
}

struct SyntaxCase {
  std::string body;
  std::string error;
};

TEST(JsonReaderTest, SyntaxErrorsNameTheCharacterAndWhatWasExpected) {
  // A body that stops too early gives the end-of-input text whatever was being read, so "1e+"
  // differs from "1e+x". "01" is the complete number 0 followed by a stray 1, hence "after
  // top-level value". In the last row the control byte stands at offset 37 of the string, four
  // steps of eight bytes and then five more.
  const std::vector<SyntaxCase> cases = {
      {"", "unexpected end of JSON input"},
      {" \r\n\t ", "unexpected end of JSON input"},
      {"{\"code\":0", "unexpected end of JSON input"},
      {"{\"code\":\"ab", "unexpected end of JSON input"},
      {"{\"code\"", "unexpected end of JSON input"},
      {"[1,", "unexpected end of JSON input"},
      {"tru", "unexpected end of JSON input"},
      {"-", "unexpected end of JSON input"},
      {"\"\\u12", "unexpected end of JSON input"},
      {"\"\\", "unexpected end of JSON input"},
      {"<html><body>502 Bad Gateway</body></html>",
       "invalid character '<' looking for beginning of value"},
      {"{\"code\" x}", "invalid character 'x' after object key"},
      {"{\"code\":0 \"data\":[]}", "invalid character '\"' after object key:value pair"},
      {"{\"code\":0,}", "invalid character '}' looking for beginning of object key string"},
      {"{code:0}", "invalid character 'c' looking for beginning of object key string"},
      {"[1 2]", "invalid character '2' after array element"},
      {"[1,]", "invalid character ']' looking for beginning of value"},
      {"[1}", "invalid character '}' after array element"},
      {"{\"a\":1]", "invalid character ']' after object key:value pair"},
      {"{} {}", "invalid character '{' after top-level value"},
      {"{},", "invalid character ',' after top-level value"},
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
      // DEL is no printable character: it is escaped too.
      {"\x7f", "invalid character '\\x7f' looking for beginning of value"},
      {"[1\x7f]", "invalid character '\\x7f' after array element"},
      {"\"\\x\"", "invalid character 'x' in string escape code"},
      {"\"\\u12g4\"", "invalid character 'g' in \\u hexadecimal character escape"},
      {"'a'", "invalid character '\\'' looking for beginning of value"},
      {"\\", "invalid character '\\\\' looking for beginning of value"},
      {"\xEF\xBB\xBF{}", "invalid character '\xEF\xBB\xBF' looking for beginning of value"},
      {"\xFF", "invalid character '\\xff' looking for beginning of value"},
      {"中", "invalid character '中' looking for beginning of value"},
      // A syntax error late in the body is found after any number of tokens,
      // and inside a long string past the eight-byte steps.
      {"{\"code\":\"x\",\"data\":5,]",
       "invalid character ']' looking for beginning of object key string"},
      {std::string("\"").append(37, 'a').append("\x1f").append(20, 'b').append("\""),
       "invalid character '\\x1f' in string literal"},
  };
  for (const SyntaxCase& c : cases) {
    // A body read without error yields nullopt, which equals no string, so a fault that goes
    // unnoticed fails here too.
    EXPECT_EQ(SyntaxError(c.body), c.error) << "body: " << c.body;
  }
}

TEST(JsonReaderTest, ErrorAndEndAreFinal) {
  JsonReader failed("[1,]");
  EXPECT_EQ(failed.Next(), JsonToken::kBeginArray);
  EXPECT_EQ(failed.Next(), JsonToken::kNumber);
  EXPECT_EQ(failed.Next(), JsonToken::kError);
  EXPECT_EQ(failed.Next(), JsonToken::kError);
  // Read after the second kError, so this also checks that the repeated call left the error text
  // alone.
  EXPECT_EQ(failed.error(), "invalid character ']' looking for beginning of value");
  // The blank after the 7 has to be skipped before the end is reported.
  JsonReader ended(" 7 ");
  EXPECT_EQ(ended.Next(), JsonToken::kNumber);
  EXPECT_EQ(ended.Next(), JsonToken::kEnd);
  EXPECT_EQ(ended.Next(), JsonToken::kEnd);
}

struct TextCase {
  std::string body;  // one string value
  std::string text;  // its text
  bool plain;
};

TEST(JsonReaderTest, ResolvesStrings) {
  // Some literals are split in two because a C++ hex escape takes every hex digit that follows:
  // "\xFF" directly before a b would swallow it. The text starting with a zero byte needs its
  // explicit length, 1+1+2+2+3+3 = 12 bytes, or it would end up empty. The pair d83d, de00 is
  // 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600.
  const std::vector<TextCase> cases = {
      {"\"ok 中文 \\u4e2d\"", "ok 中文 中", false},
      {"\"ok 中文 plain, and longer than eight\"", "ok 中文 plain, and longer than eight", true},
      {"\"\"", "", true},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t", false},
      {R"("\u0000\u007F\u0080\u07ff\u0800\uFFFF")",
       std::string("\0\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF", 12), false},
      // Each byte that is not part of valid UTF-8 becomes U+FFFD.
      {"\"a\xFF"
       "b\"",
       "a\xEF\xBF\xBD"
       "b",
       false},
      {"\"\xE4\xB8\"", "\xEF\xBF\xBD\xEF\xBF\xBD", false},                  // cut short
      {"\"\xC0\x80\"", "\xEF\xBF\xBD\xEF\xBF\xBD", false},                  // overlong
      {"\"\xED\xA0\x80\"", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", false},  // surrogate
      {"\"\xF4\x90\x80\x80\"", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", false},
      {"\"\xF0\x9F\x98\x80\"", "\xF0\x9F\x98\x80", true},
      // Surrogate escapes: a pair is one character, a lone half U+FFFD.
      {"\"\\ud83d\\ude00\"", "\xF0\x9F\x98\x80", false},
      // The first and the last pair: U+10000 and U+10FFFF.
      {"\"\\ud800\\udc00\"", "\xF0\x90\x80\x80", false},
      {"\"\\udbff\\udfff\"", "\xF4\x8F\xBF\xBF", false},
      // DEL inside a string is a character like any other.
      {"\"a\x7f\"", "a\x7f", true},
      {"\"\\uD83D\\uDE00\"", "\xF0\x9F\x98\x80", false},
      {"\"\\ud83d\"", "\xEF\xBF\xBD", false},
      {"\"\\ude00x\"", "\xEF\xBF\xBDx", false},
      {"\"\\ud83d\\u0041\"",
       "\xEF\xBF\xBD"
       "A",
       false},
      {"\"\\ud83d\\ud83d\\ude00\"", "\xEF\xBF\xBD\xF0\x9F\x98\x80", false},
      {"\"\\ud83d\\n\"", "\xEF\xBF\xBD\n", false},
  };
  for (const TextCase& c : cases) {
    JsonReader reader(c.body);
    // ASSERT rather than EXPECT, because text() has a meaning only after kKey or kString; a
    // failure ends the test and leaves the later rows untried.
    ASSERT_EQ(reader.Next(), JsonToken::kString)
        << "body: " << c.body << " error: " << reader.error();
    EXPECT_EQ(Resolved(reader.text()), c.text) << "body: " << c.body;
    EXPECT_EQ(reader.text().plain, c.plain) << "body: " << c.body;
    // The string is the whole body, so kEnd here shows that the closing quote was consumed with
    // it.
    EXPECT_EQ(reader.Next(), JsonToken::kEnd) << "body: " << c.body;
  }
}

TEST(JsonReaderTest, FindsEveryByteThatNeedsALookWhereverItStands) {
  // Strings are scanned many bytes at a step: each byte that needs a look,
  // at every place of strings around those steps, against what it means.
  const struct {
    std::string bytes;  // placed inside the string
    std::string text;   // what it resolves to; empty: a syntax error
    bool plain;
  } kinds[] = {
      {"\\n", "\n", false},
      {"\x01", "", false},
      {"\x7F", "\x7F", true},
      {"\xC3\xA9", "\xC3\xA9", true},
      {"\xFF", "\xEF\xBF\xBD", false},
  };
  for (const auto& kind : kinds) {
    // Each kind is tried at 1 + 2 + ... + 40 = 820 combinations of size and place. `size` counts
    // the inserted piece as one, so a two-byte piece makes the content one byte longer.
    for (std::size_t size = 1; size <= 40; ++size) {
      for (std::size_t at = 0; at < size; ++at) {
        const std::string before(at, 'x');
        // Cannot wrap below zero, since `at` stays less than `size`.
        const std::string after(size - at - 1, 'y');
        const std::string body =
            std::string("\"").append(before).append(kind.bytes).append(after) + '"';
        JsonReader reader(body);
        const JsonToken token = reader.Next();
        if (kind.text.empty()) {
          ASSERT_EQ(token, JsonToken::kError) << body;
          // The message names byte 0x01, the one failing kind in the table; another failing kind
          // would need its own expected text.
          EXPECT_EQ(reader.error(), "invalid character '\\x01' in string literal") << body;
          continue;
        }
        ASSERT_EQ(token, JsonToken::kString) << body << ": " << reader.error();
        // Comparing the neighbours as well catches a step that drops or repeats bytes around the
        // inserted piece.
        EXPECT_EQ(Resolved(reader.text()), before + kind.text + after) << body;
        EXPECT_EQ(reader.text().plain, kind.plain) << body;
        EXPECT_EQ(reader.Next(), JsonToken::kEnd) << body;
      }
    }
  }
  // A quote ends the string wherever it stands.
  for (std::size_t at = 0; at <= 40; ++at) {
    const std::string body = std::string("\"").append(at, 'x').append("\"");
    JsonReader reader(body);
    ASSERT_EQ(reader.Next(), JsonToken::kString) << at;
    EXPECT_EQ(reader.text().raw.size(), at);
  }
}

TEST(JsonReaderTest, KeepsEachNumberAsWrittenInDocumentOrder) {
  // 1.5e999 is beyond a double and -0 would lose its sign as an integer, so either would change if
  // the reader converted it.
  EXPECT_EQ(Tokens("{\"a\":[1.5e999,-0],\"b\":{\"c\":7}}"),
            "{ K:a [ N:1.5e999 N:-0 ] K:b { K:c N:7 } } end");
  EXPECT_EQ(Tokens(" [1.5e999, -0, 123456789012345678901234567890] "),
            "[ N:1.5e999 N:-0 N:123456789012345678901234567890 ] end");
  EXPECT_EQ(Tokens("[1e2,2.5E-3,-7.25]"), "[ N:1e2 N:2.5E-3 N:-7.25 ] end");
  // A literal of 1 + 301 + 5 = 307 characters, which must come back whole.
  const std::string long_number = std::string("-").append(301, '9').append(".5e-7");
  EXPECT_EQ(Tokens("[" + long_number + "]"), "[ N:" + long_number + " ] end");
  // Here the end of the body, not a following character, ends the number.
  EXPECT_EQ(Tokens("12"), "N:12 end");
}

TEST(JsonReaderTest, TokensFollowTheNesting) {
  // The first body repeats the key "data": both come out in order, so dealing with duplicates is
  // left to the caller.
  const struct {
    std::string body;
    std::string tokens;
  } cases[] = {
      {"{\"data\":[{},null,[1,[2,3]],{\"x\":[4]}],\"m\":\"s\",\"e\":[],\"data\":[1]}",
       "{ K:data [ { } null [ N:1 [ N:2 N:3 ] ] { K:x [ N:4 ] } ] K:m S:s K:e [ ] K:data [ N:1 ] } "
       "end"},
      {"[[1,2],[3]]", "[ [ N:1 N:2 ] [ N:3 ] ] end"},
      {"{\"a\":{\"b\":[1,2]}}", "{ K:a { K:b [ N:1 N:2 ] } } end"},
      {" { \"\\u0063ode\" : true , \"\" : false } ", "{ K:code true K: false } end"},
      {"[{\"a\":[]},{}]", "[ { K:a [ ] } { } ] end"},
      {"{\"a\":[\"x\",\"\\ud800\"],\"b\":1}", "{ K:a [ S:x S:\xEF\xBF\xBD ] K:b N:1 } end"},
      // Tokens before a syntax error still come, then the error.
      {"[1,{\"a\" 2}]", "[ N:1 { error"},
  };
  for (const auto& c : cases) EXPECT_EQ(Tokens(c.body), c.tokens) << "body: " << c.body;
}

TEST(JsonReaderTest, DeepNestingNeedsNoRecursion) {
  const std::size_t depth = 1'000'000;
  // The object around the arrays makes 1,000,001 open containers; a reader using one stack frame
  // for each could exhaust the call stack.
  std::string deep = "{\"x\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
  EXPECT_EQ(SyntaxError(deep), std::nullopt);
  // Objects and arrays alternating, deeper than one word of the nesting bits.
  std::string mixed;
  // Objects stand at 0, 3, ..., 99, so the 100 levels cross the 64-bit word. As 3 does not divide
  // 64, the words differ: level 0 is an object but level 64 an array, and mixing up the words
  // would show as a wrong closer.
  for (int i = 0; i < 100; ++i) mixed += i % 3 == 0 ? "{\"k\":" : "[";
  mixed += '0';
  // Counts down so that each closer matches the opener of the same `i`, innermost first.
  for (int i = 99; i >= 0; --i) mixed += i % 3 == 0 ? "}" : "]";
  EXPECT_EQ(SyntaxError(mixed), std::nullopt);
  // Swaps only the last closer, that of the outermost object, which checks that its bit survived
  // all the levels opened and closed above it.
  EXPECT_EQ(SyntaxError(mixed.substr(0, mixed.size() - 1) + "]"),
            "invalid character ']' after object key:value pair");
  EXPECT_EQ(SyntaxError(std::string(depth, '[')), "unexpected end of JSON input");
}

}  // namespace
}  // namespace tessaline::quote
