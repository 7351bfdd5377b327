#ifndef TESSALINE_QUOTE_JSON_READER_H_
#define TESSALINE_QUOTE_JSON_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/byte_buffer.h"

namespace tessaline::quote {

// What JsonReader::Next met: the start or end of a container, an object key,
// a scalar, the end of the body after its one value, or a syntax error.
enum class JsonToken {
  kBeginObject,
  kEndObject,
  kBeginArray,
  kEndArray,
  kKey,
  kString,
  kNumber,
  kTrue,
  kFalse,
  kNull,
  kEnd,
  kError,
};

// A string as the body writes it, between its quotes. When `plain` it holds
// no escape and only valid UTF-8, so `raw` is already the text.
struct JsonText {
  std::string_view raw;
  bool plain = true;
};

// Appends the text of a string that JsonReader accepted: escapes resolved
// (a surrogate pair to its one character), and each unpaired surrogate escape
// and each byte that is not part of valid UTF-8 as U+FFFD. `out` grows once,
// by the size of the text, so an empty `out` ends at exactly that size.
void AppendJsonText(JsonText text, std::string& out);

// The bytes AppendJsonText appends for `text` that is not plain.
std::size_t ResolvedSize(JsonText text);

// The bytes AppendJsonText appends for `text`.
inline std::size_t JsonTextSize(JsonText text) {
  return text.plain ? text.raw.size() : ResolvedSize(text);
}

// The text of `text` that is not plain, as AppendJsonText makes it, written
// to the room after the bytes of `resolved`, which must have room for
// JsonTextSize(text) more.
std::string_view WriteResolved(JsonText text, util::ByteBuffer& resolved);

// The text of `text`: its raw bytes when plain, otherwise WriteResolved.
inline std::string_view ResolveText(JsonText text, util::ByteBuffer& resolved) {
  return text.plain ? text.raw : WriteResolved(text, resolved);
}

// Reads one JSON value and the white space around it, token by token, in a
// single pass over the body and without recursion: the open containers are
// kept on the heap, one bit each, so any nesting fits in an eighth of the body.
// Strings and numbers are not converted: a string comes as a JsonText to be
// resolved only if wanted, a number as its literal.
//
// The body must outlive the reader and every view it hands out.
//
// Syntax errors, complete texts, for the first fault in the body:
//   "unexpected end of JSON input"        empty or blank body, or cut short
//   "invalid character C WHERE"           C is the offending character in single
//       quotes: printable ASCII as is ('<'), a quote or backslash escaped ('\''
//       and '\\'), control characters as '\n', '\t', ... or '\x01', a valid
//       multi-byte character whole ('中'), a stray byte as '\xff'. WHERE is one of
//       "looking for beginning of value", "looking for beginning of object key
//       string", "after object key", "after object key:value pair", "after array
//       element", "after top-level value", "in string literal", "in string escape
//       code", "in \u hexadecimal character escape", "in numeric literal",
//       "after decimal point in numeric literal", "in exponent of numeric
//       literal", "in literal true (expecting 'r')" (and likewise for the other
//       letters of true, false and null).
class JsonReader {
 public:
  explicit JsonReader(std::string_view body) : body_(body) {}

  // The next token. A key comes with its colon already read, so the next
  // token is the key's value. After kEnd or kError every call gives the same
  // token again.
  JsonToken Next();

  // After kKey or kString: the string.
  JsonText text() const { return JsonText{body_.substr(token_start_, token_size_), plain_}; }
  // After kNumber: the number as written, e.g. "-1.5e3".
  std::string_view number() const { return body_.substr(token_start_, token_size_); }
  // After kError: the error's complete text.
  const std::string& error() const { return error_; }

 private:
  // What the next non-blank character may be.
  enum class Expect { kValue, kValueOrArrayEnd, kKey, kKeyOrObjectEnd, kAfterValue, kFailed };

  // Record the syntax error at pos_; Fail gives kError, Reject false.
  JsonToken Fail(std::string_view where);
  bool Reject(std::string_view where);
  JsonToken ReadValue(char c);
  JsonToken ReadKey(char c);
  JsonToken AfterValue(char c);
  JsonToken Open(bool object);
  JsonToken Close(JsonToken token);
  bool ReadString();
  bool ReadEscape();
  bool ReadNumber();
  bool ReadDigits(std::string_view where);
  bool ReadLiteral(std::string_view word);
  void SkipSpace();
  bool InObject() const {
    const std::size_t top = depth_ - 1;
    return ((open_[top / kBitsPerWord] >> (top % kBitsPerWord)) & 1u) != 0;
  }

  static constexpr std::size_t kBitsPerWord = 64;

  std::string_view body_;
  std::size_t pos_ = 0;
  Expect expect_ = Expect::kValue;
  // One bit per open container, set for an object.
  std::vector<std::uint64_t> open_;
  std::size_t depth_ = 0;
  // The last string's content or number's literal. An offset and a size
  // rather than a view: read back as two words, just as they were written.
  std::size_t token_start_ = 0;
  std::size_t token_size_ = 0;
  bool plain_ = true;
  std::string error_;
};

}  // namespace tessaline::quote

#endif  // TESSALINE_QUOTE_JSON_READER_H_
