#include "quote/json_reader.h"

#include <bit>
#include <cassert>
#include <cstring>

#include "util/ascii.h"
#include "util/quoted_text.h"
#include "util/utf8.h"

namespace tessaline::quote {
namespace {

constexpr std::string_view kUnexpectedEnd = "unexpected end of JSON input";
constexpr std::size_t kHexEscapeDigits = 4;
// A \u escape: backslash, 'u' and the four hexadecimal digits.
constexpr std::size_t kUnicodeEscapeLength = 2 + kHexEscapeDigits;

// The offending character as it appears in an error, between single quotes:
// printable ASCII as is, a quote or backslash after a backslash, control
// characters and stray bytes escaped as the program's quoting escapes them,
// and a well-formed multi-byte character whole.
std::string QuoteChar(std::string_view text, std::size_t pos) {
  const auto c = static_cast<unsigned char>(text[pos]);
  std::string quoted = "'";
  if (c == '\'' || c == '\\') {
    quoted += '\\';
    quoted += static_cast<char>(c);
  } else if (c >= 0x20 && c < 0x7F) {
    quoted += static_cast<char>(c);
  } else if (c < 0x80) {
    util::AppendEscaped(quoted, c);
  } else if (const std::size_t length = util::Utf8SequenceLength(text, pos); length > 0) {
    quoted += text.substr(pos, length);
  } else {
    util::AppendEscapedByte(quoted, c);
  }
  quoted += '\'';
  return quoted;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int HexValue(char c) {
  if (util::IsAsciiDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether a string's byte can be taken without a closer look.
bool IsPlainStringByte(char byte) {
  const unsigned char c = static_cast<unsigned char>(byte);
  return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

// Eight bytes at a time: a mark (the byte's top bit) on each byte that needs
// a closer look inside a string: a quote, a backslash, a control character or
// a non-ASCII byte. (v - n*ones) & ~v & highs marks every byte of v below n
// (n up to 0x80), and may mark a byte above a marked one by the borrow, so
// the lowest mark is always a byte that needs a look.
std::uint64_t SpecialByteMarks(std::uint64_t x) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  const auto bytes_below = [](std::uint64_t v, unsigned n) {
    return (v - n * kOnes) & ~v & kHighs;
  };
  return (x & kHighs) | bytes_below(x, 0x20) | bytes_below(x ^ ('"' * kOnes), 1) |
         bytes_below(x ^ ('\\' * kOnes), 1);
}

// The index of the first byte among the 16 at p that needs a closer look
// inside a string, or 16. With the vector extension of GCC and Clang this is
// a handful of instructions (SSE2 on x86-64, NEON where the target has it):
// bytes from 0x80 are negative, so one comparison finds them and the
// controls together.
#if defined(__GNUC__) || defined(__clang__)
constexpr std::size_t kVectorBytes = 16;

std::size_t FirstSpecialOf16(const char* p) {
  using Bytes = signed char __attribute__((vector_size(kVectorBytes)));
  using Words = std::uint64_t __attribute__((vector_size(kVectorBytes)));
  Bytes x;
  std::memcpy(&x, p, sizeof x);
  const Bytes special = (x < 0x20) | (x == '"') | (x == '\\');
  const auto words = reinterpret_cast<Words>(special);
  constexpr unsigned kBitsPerByte = 8;
  const auto first_in = [](std::uint64_t word) -> std::size_t {
    if constexpr (std::endian::native == std::endian::little) {
      return static_cast<std::size_t>(std::countr_zero(word)) / kBitsPerByte;
    } else {
      return static_cast<std::size_t>(std::countl_zero(word)) / kBitsPerByte;
    }
  };
  if (words[0] != 0) return first_in(words[0]);
  if (words[1] != 0) return 8 + first_in(words[1]);
  return kVectorBytes;
}
#endif

// Where the run of plain string bytes from `pos` ends.
inline std::size_t SkipPlainStringBytes(std::string_view text, std::size_t pos) {
#if defined(__GNUC__) || defined(__clang__)
  while (text.size() - pos >= kVectorBytes) {
    const std::size_t special = FirstSpecialOf16(text.data() + pos);
    if (special != kVectorBytes) return pos + special;
    pos += kVectorBytes;
  }
#endif
  constexpr std::size_t kBlock = sizeof(std::uint64_t);
  constexpr unsigned kBitsPerByte = 8;
  while (text.size() - pos >= kBlock) {
    std::uint64_t block;
    std::memcpy(&block, text.data() + pos, kBlock);
    const std::uint64_t marks = SpecialByteMarks(block);
    if (marks == 0) {
      pos += kBlock;
      continue;
    }
    // The first byte in memory is the lowest on little-endian machines; on
    // others the bytes below finish the run.
    if constexpr (std::endian::native == std::endian::little) {
      return pos + static_cast<std::size_t>(std::countr_zero(marks)) / kBitsPerByte;
    }
    break;
  }
  while (pos < text.size() && IsPlainStringByte(text[pos])) ++pos;
  return pos;
}

unsigned ReadHex4(std::string_view text, std::size_t at) {
  assert(at + kHexEscapeDigits <= text.size());
  unsigned value = 0;
  for (std::size_t k = 0; k < kHexEscapeDigits; ++k) {
    const int digit = HexValue(text[at + k]);
    assert(digit >= 0);
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return value;
}

bool IsHighSurrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

char SimpleEscape(char c) {
  switch (c) {
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    default:
      return c;  // '"', '\\' and '/' stand for themselves
  }
}

// Hands `out` the character of the \u escape at raw[pos] (with the low half
// that pairs with it), returning where the escape ends.
template <typename Out>
std::size_t ResolveUnicodeEscape(std::string_view raw, std::size_t pos, Out& out) {
  const unsigned unit = ReadHex4(raw, pos + 2);
  pos += kUnicodeEscapeLength;
  if (IsHighSurrogate(unit) && raw.substr(pos, 2) == "\\u") {
    const unsigned next = ReadHex4(raw, pos + 2);
    if (IsLowSurrogate(next)) {
      out.CodePoint(static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00)));
      return pos + kUnicodeEscapeLength;
    }
  }
  out.CodePoint(IsHighSurrogate(unit) || IsLowSurrogate(unit) ? util::kReplacementCharacter
                                                              : static_cast<char32_t>(unit));
  return pos;
}

// Walks the content of a string that JsonReader accepted, handing `out` the
// runs that stand for themselves (Bytes) and the characters that escapes and
// bytes that are not UTF-8 stand for (CodePoint).
template <typename Out>
void ResolveJsonText(std::string_view raw, Out& out) {
  std::size_t pos = 0;
  while (pos < raw.size()) {
    const std::size_t run_end = SkipPlainStringBytes(raw, pos);
    out.Bytes(raw.substr(pos, run_end - pos));
    pos = run_end;
    if (pos >= raw.size()) break;
    const unsigned char c = static_cast<unsigned char>(raw[pos]);
    if (c == '\\') {
      assert(pos + 1 < raw.size());
      if (raw[pos + 1] == 'u') {
        pos = ResolveUnicodeEscape(raw, pos, out);
      } else {
        out.CodePoint(static_cast<unsigned char>(SimpleEscape(raw[pos + 1])));
        pos += 2;
      }
    } else if (const std::size_t length = util::Utf8SequenceLength(raw, pos); length > 0) {
      out.Bytes(raw.substr(pos, length));
      pos += length;
    } else {
      // A byte that is not part of valid UTF-8 stands for one U+FFFD; the
      // reader let no control character or quote through.
      assert(c >= 0x80);
      out.CodePoint(util::kReplacementCharacter);
      ++pos;
    }
  }
}

// The size of a resolved text.
struct SizeCounter {
  void Bytes(std::string_view bytes) { size += bytes.size(); }
  void CodePoint(char32_t cp) { size += util::Utf8Length(cp); }
  std::size_t size = 0;
};

// The resolved text, written where there is room for it.
struct TextWriter {
  void Bytes(std::string_view bytes) {
    std::memcpy(out, bytes.data(), bytes.size());
    out += bytes.size();
  }
  void CodePoint(char32_t cp) { out += util::EncodeUtf8(cp, out); }
  char* out;
};

// The resolved text itself.
struct TextAppender {
  void Bytes(std::string_view bytes) { out.append(bytes); }
  void CodePoint(char32_t cp) { util::AppendUtf8(cp, out); }
  std::string& out;
};

}  // namespace

void AppendJsonText(JsonText text, std::string& out) {
  if (text.plain) {
    out.append(text.raw);
    return;
  }
  // Sized first, so that a long text is allocated once, at its size: grown
  // piece by piece, a text of bytes that each become U+FFFD would end in a
  // block up to twice its size.
  out.reserve(out.size() + JsonTextSize(text));
  TextAppender appender{out};
  ResolveJsonText(text.raw, appender);
}

std::string_view WriteResolved(JsonText text, util::ByteBuffer& resolved) {
  assert(JsonTextSize(text) <= resolved.spare().size());
  char* const start = resolved.spare().data();
  TextWriter writer{start};
  ResolveJsonText(text.raw, writer);
  const auto size = static_cast<std::size_t>(writer.out - start);
  resolved.Commit(size);
  return {start, size};
}

std::size_t ResolvedSize(JsonText text) {
  SizeCounter counter;
  ResolveJsonText(text.raw, counter);
  return counter.size;
}

JsonToken JsonReader::Next() {
  if (expect_ == Expect::kFailed) return JsonToken::kError;
  for (;;) {
    SkipSpace();
    if (pos_ >= body_.size()) {
      if (expect_ == Expect::kAfterValue && depth_ == 0) return JsonToken::kEnd;
      return Fail("");
    }
    const char c = body_[pos_];
    switch (expect_) {
      case Expect::kValueOrArrayEnd:
        if (c == ']') return Close(JsonToken::kEndArray);
        return ReadValue(c);
      case Expect::kValue:
        return ReadValue(c);
      case Expect::kKeyOrObjectEnd:
        if (c == '}') return Close(JsonToken::kEndObject);
        return ReadKey(c);
      case Expect::kKey:
        return ReadKey(c);
      case Expect::kAfterValue:
        if (c == ',' && depth_ > 0) {
          ++pos_;
          expect_ = InObject() ? Expect::kKey : Expect::kValue;
          continue;
        }
        return AfterValue(c);
      case Expect::kFailed:
        break;
    }
    assert(false && "a failed reader reads no further");
    return JsonToken::kError;
  }
}

JsonToken JsonReader::Fail(std::string_view where) {
  if (pos_ >= body_.size()) {
    error_ = std::string(kUnexpectedEnd);
  } else {
    error_ = "invalid character ";
    error_ += QuoteChar(body_, pos_);
    error_ += ' ';
    error_ += where;
  }
  expect_ = Expect::kFailed;
  return JsonToken::kError;
}

bool JsonReader::Reject(std::string_view where) {
  Fail(where);
  return false;
}

void JsonReader::SkipSpace() {
  std::size_t pos = pos_;
  const std::size_t size = body_.size();
  const char* data = body_.data();
  while (pos < size && IsSpace(data[pos])) ++pos;
  pos_ = pos;
}

JsonToken JsonReader::ReadValue(char c) {
  expect_ = Expect::kAfterValue;
  switch (c) {
    case '{':
      return Open(/*object=*/true);
    case '[':
      return Open(/*object=*/false);
    case '"':
      if (!ReadString()) return JsonToken::kError;
      return JsonToken::kString;
    case 't':
      return ReadLiteral("true") ? JsonToken::kTrue : JsonToken::kError;
    case 'f':
      return ReadLiteral("false") ? JsonToken::kFalse : JsonToken::kError;
    case 'n':
      return ReadLiteral("null") ? JsonToken::kNull : JsonToken::kError;
    default:
      break;
  }
  if (c == '-' || util::IsAsciiDigit(c))
    return ReadNumber() ? JsonToken::kNumber : JsonToken::kError;
  return Fail("looking for beginning of value");
}

// Reads the key and its colon: a key is always followed by one.
JsonToken JsonReader::ReadKey(char c) {
  if (c != '"') return Fail("looking for beginning of object key string");
  if (!ReadString()) return JsonToken::kError;
  SkipSpace();
  if (pos_ >= body_.size()) return Fail("");
  if (body_[pos_] != ':') return Fail("after object key");
  ++pos_;
  expect_ = Expect::kValue;
  return JsonToken::kKey;
}

// After a value, anything but a comma inside a container.
JsonToken JsonReader::AfterValue(char c) {
  if (depth_ == 0) return Fail("after top-level value");
  if (InObject()) {
    if (c != '}') return Fail("after object key:value pair");
    return Close(JsonToken::kEndObject);
  }
  if (c != ']') return Fail("after array element");
  return Close(JsonToken::kEndArray);
}

JsonToken JsonReader::Open(bool object) {
  ++pos_;
  const std::size_t word = depth_ / kBitsPerWord;
  const std::uint64_t bit = std::uint64_t{1} << (depth_ % kBitsPerWord);
  if (word == open_.size()) open_.push_back(0);
  if (object) {
    open_[word] |= bit;
  } else {
    open_[word] &= ~bit;
  }
  ++depth_;
  expect_ = object ? Expect::kKeyOrObjectEnd : Expect::kValueOrArrayEnd;
  return object ? JsonToken::kBeginObject : JsonToken::kBeginArray;
}

JsonToken JsonReader::Close(JsonToken token) {
  ++pos_;
  assert(depth_ > 0);
  --depth_;
  expect_ = Expect::kAfterValue;
  return token;
}

// Leaves where the string's content lies in token_start_ and token_size_,
// and whether it is plain in plain_.
bool JsonReader::ReadString() {
  const std::size_t start = ++pos_;  // past the opening quote
  bool plain = true;
  for (;;) {
    pos_ = SkipPlainStringBytes(body_, pos_);
    if (pos_ >= body_.size()) return Reject("");
    const unsigned char c = static_cast<unsigned char>(body_[pos_]);
    if (c == '"') break;
    if (c < 0x20) return Reject("in string literal");
    if (c == '\\') {
      plain = false;
      if (!ReadEscape()) return false;
    } else if (const std::size_t length = util::Utf8SequenceLength(body_, pos_); length > 0) {
      pos_ += length;
    } else {
      plain = false;  // the byte becomes U+FFFD
      ++pos_;
    }
  }
  token_start_ = start;
  token_size_ = pos_ - start;
  plain_ = plain;
  ++pos_;  // the closing quote
  return true;
}

bool JsonReader::ReadEscape() {
  ++pos_;  // the backslash
  if (pos_ >= body_.size()) return Reject("");
  const char c = body_[pos_++];
  if (c != 'u') {
    if (std::string_view("\"\\/bfnrt").find(c) != std::string_view::npos) return true;
    --pos_;
    return Reject("in string escape code");
  }
  for (std::size_t k = 0; k < kHexEscapeDigits; ++k, ++pos_) {
    if (pos_ >= body_.size()) return Reject("");
    if (HexValue(body_[pos_]) < 0) return Reject("in \\u hexadecimal character escape");
  }
  return true;
}

bool JsonReader::ReadDigits(std::string_view where) {
  if (pos_ >= body_.size() || !util::IsAsciiDigit(body_[pos_])) return Reject(where);
  while (pos_ < body_.size() && util::IsAsciiDigit(body_[pos_])) ++pos_;
  return true;
}

bool JsonReader::ReadNumber() {
  const std::size_t start = pos_;
  if (body_[pos_] == '-') ++pos_;
  if (pos_ < body_.size() && body_[pos_] == '0') {
    ++pos_;
  } else if (!ReadDigits("in numeric literal")) {
    return false;
  }
  if (pos_ < body_.size() && body_[pos_] == '.') {
    ++pos_;
    if (!ReadDigits("after decimal point in numeric literal")) return false;
  }
  if (pos_ < body_.size() && (body_[pos_] == 'e' || body_[pos_] == 'E')) {
    ++pos_;
    if (pos_ < body_.size() && (body_[pos_] == '+' || body_[pos_] == '-')) ++pos_;
    if (!ReadDigits("in exponent of numeric literal")) return false;
  }
  token_start_ = start;
  token_size_ = pos_ - start;
  return true;
}

bool JsonReader::ReadLiteral(std::string_view word) {
  for (std::size_t k = 0; k < word.size(); ++k, ++pos_) {
    if (pos_ >= body_.size()) return Reject("");
    if (body_[pos_] != word[k]) {
      return Reject("in literal " + std::string(word) + " (expecting '" + word[k] + "')");
    }
  }
  return true;
}

}  // namespace tessaline::quote
