#include "quote/json_scan.h"

#include <cstdio>
#include <optional>

#include "quote/utf8.h"

namespace tessaline::quote {
namespace {

constexpr std::string_view kUnexpectedEnd = "unexpected end of JSON input";
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";
constexpr std::string_view kReplacementEscape = "\\uFFFD";
constexpr std::string_view kNumberStandIn = "0";
// A number whose integer part has more digits than this, or that has an
// exponent, may lie beyond a double's range, which the library refuses.
constexpr std::size_t kMaxLibraryIntegerDigits = 300;

// The offending character as it appears in an error: printable ASCII as is,
// control characters and stray bytes escaped, a valid multi-byte character
// whole.
std::string QuoteChar(std::string_view text, std::size_t pos) {
  const unsigned char c = static_cast<unsigned char>(text[pos]);
  switch (c) {
    case '\'': return "'\\''";
    case '\\': return "'\\\\'";
    case '\a': return "'\\a'";
    case '\b': return "'\\b'";
    case '\f': return "'\\f'";
    case '\n': return "'\\n'";
    case '\r': return "'\\r'";
    case '\t': return "'\\t'";
    case '\v': return "'\\v'";
    default: break;
  }
  std::string quoted = "'";
  const std::size_t length = c >= 0x80 ? Utf8SequenceLength(text, pos) : 0;
  if (c >= 0x20 && c < 0x7F) {
    quoted += static_cast<char>(c);
  } else if (length > 0) {
    quoted += text.substr(pos, length);
  } else {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(c));
    quoted += escaped;
  }
  quoted += '\'';
  return quoted;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// What the scanner expects at the next non-blank character.
enum class Expect {
  kValue,
  kValueOrArrayEnd,
  kKeyOrObjectEnd,
  kKey,
  kColon,
  kAfterValue,
};

// Whether c can be skipped inside a string without a closer look.
bool IsPlainStringByte(char byte) {
  const unsigned char c = static_cast<unsigned char>(byte);
  return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

// One pass over the body. Each Scan* member consumes one token starting at
// pos_; on a syntax error it records the error and returns false. The body is
// copied into out_.text only from its first repair on: most bodies need none,
// and then the library reads the body itself.
class Scanner {
 public:
  explicit Scanner(std::string_view body) : body_(body) {}

  Result<ScannedJson> Run() {
    if (!ScanDocument()) return Error{*error_};
    if (out_.rewritten) out_.text.append(body_.substr(copied_to_));
    return std::move(out_);
  }

 private:
  bool Fail(std::string_view where) {
    if (pos_ >= body_.size()) {
      error_ = std::string(kUnexpectedEnd);
    } else {
      std::string text = "invalid character ";
      text += QuoteChar(body_, pos_);
      text += ' ';
      text += where;
      error_ = std::move(text);
    }
    return false;
  }

  bool AtEnd() const { return pos_ >= body_.size(); }
  char Peek() const { return body_[pos_]; }
  // Keeps the byte at pos_ as it is: it reaches out_.text, if the body is
  // copied at all, with the next run copied by Replace or Run.
  void Copy() { ++pos_; }
  // The prepared text has `with` in place of body_[from, to).
  void Replace(std::size_t from, std::size_t to, std::string_view with) {
    if (!out_.rewritten) {
      out_.rewritten = true;
      out_.text.reserve(body_.size() + with.size());
    }
    out_.text.append(body_.substr(copied_to_, from - copied_to_));
    out_.text.append(with);
    copied_to_ = to;
  }
  // Skips the run of bytes that `keep` accepts, counting in a local so that
  // the loop stays in registers.
  template <typename Predicate>
  void SkipWhile(Predicate keep) {
    std::size_t pos = pos_;
    const std::size_t size = body_.size();
    const char* data = body_.data();
    while (pos < size && keep(data[pos])) ++pos;
    pos_ = pos;
  }
  void CountEnvelopeArrayElement() {
    if (stack_.size() == 2 && stack_[0] == '{' && stack_[1] == '[') ++out_.envelope_array_lengths.back();
  }

  bool ScanDocument();
  bool ScanValue();
  bool ScanString();
  bool ScanEscape();
  bool ScanUnicodeEscape();
  std::optional<unsigned> ReadHex4(std::size_t at) const;
  bool ScanNumber();
  bool ScanDigits(std::string_view where);
  bool ScanLiteral(std::string_view word);

  std::string_view body_;
  std::size_t pos_ = 0;
  std::size_t copied_to_ = 0;  // body_ before this is in out_.text
  std::string stack_;  // '{' or '[' per open container
  Expect expect_ = Expect::kValue;
  ScannedJson out_;
  std::optional<std::string> error_;
};

bool Scanner::ScanDocument() {
  for (;;) {
    SkipWhile(IsSpace);
    if (AtEnd()) {
      if (expect_ == Expect::kAfterValue && stack_.empty()) return true;
      return Fail("");
    }
    const char c = Peek();
    switch (expect_) {
      case Expect::kValueOrArrayEnd:
        if (c == ']') {
          Copy();
          stack_.pop_back();
          expect_ = Expect::kAfterValue;
          break;
        }
        [[fallthrough]];
      case Expect::kValue:
        if (!ScanValue()) return false;
        break;
      case Expect::kKeyOrObjectEnd:
        if (c == '}') {
          Copy();
          stack_.pop_back();
          expect_ = Expect::kAfterValue;
          break;
        }
        [[fallthrough]];
      case Expect::kKey:
        if (c != '"') return Fail("looking for beginning of object key string");
        if (!ScanString()) return false;
        expect_ = Expect::kColon;
        break;
      case Expect::kColon:
        if (c != ':') return Fail("after object key");
        Copy();
        expect_ = Expect::kValue;
        break;
      case Expect::kAfterValue:
        if (stack_.empty()) return Fail("after top-level value");
        if (stack_.back() == '{') {
          if (c == ',') {
            expect_ = Expect::kKey;
          } else if (c != '}') {
            return Fail("after object key:value pair");
          }
        } else {
          if (c == ',') {
            expect_ = Expect::kValue;
          } else if (c != ']') {
            return Fail("after array element");
          }
        }
        if (c != ',') stack_.pop_back();
        Copy();
        break;
    }
  }
}

bool Scanner::ScanValue() {
  const char c = Peek();
  expect_ = Expect::kAfterValue;
  CountEnvelopeArrayElement();
  switch (c) {
    case '{':
      Copy();
      stack_.push_back('{');
      expect_ = Expect::kKeyOrObjectEnd;
      return true;
    case '[':
      Copy();
      if (stack_ == "{") out_.envelope_array_lengths.push_back(0);
      stack_.push_back('[');
      expect_ = Expect::kValueOrArrayEnd;
      return true;
    case '"': return ScanString();
    case 't': return ScanLiteral("true");
    case 'f': return ScanLiteral("false");
    case 'n': return ScanLiteral("null");
    default: break;
  }
  if (c == '-' || IsDigit(c)) return ScanNumber();
  return Fail("looking for beginning of value");
}

bool Scanner::ScanString() {
  Copy();  // the opening quote
  for (;;) {
    SkipWhile(IsPlainStringByte);
    if (AtEnd()) return Fail("");
    const unsigned char c = static_cast<unsigned char>(Peek());
    if (c == '"') {
      Copy();
      return true;
    }
    if (c < 0x20) return Fail("in string literal");
    if (c == '\\') {
      if (!ScanEscape()) return false;
    } else if (c < 0x80) {
      Copy();
    } else if (const std::size_t length = Utf8SequenceLength(body_, pos_); length > 0) {
      pos_ += length;
    } else {
      // Each byte that is not part of valid UTF-8 stands for one U+FFFD.
      Replace(pos_, pos_ + 1, kReplacementUtf8);
      ++pos_;
    }
  }
}

bool Scanner::ScanEscape() {
  ++pos_;  // the backslash
  if (AtEnd()) return Fail("");
  const char c = Peek();
  if (c == 'u') return ScanUnicodeEscape();
  if (std::string_view("\"\\/bfnrt").find(c) == std::string_view::npos) {
    return Fail("in string escape code");
  }
  Copy();
  return true;
}

std::optional<unsigned> Scanner::ReadHex4(std::size_t at) const {
  unsigned value = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    if (at + k >= body_.size()) return std::nullopt;
    const int digit = HexValue(body_[at + k]);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return value;
}

bool Scanner::ScanUnicodeEscape() {
  const std::size_t start = pos_ - 1;  // at the backslash
  ++pos_;                              // the 'u'
  for (std::size_t k = 0; k < 4; ++k) {
    if (AtEnd()) return Fail("");
    if (HexValue(Peek()) < 0) return Fail("in \\u hexadecimal character escape");
    ++pos_;
  }
  const unsigned unit = *ReadHex4(start + 2);
  const bool high = unit >= 0xD800 && unit <= 0xDBFF;
  const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
  if (high && body_.substr(pos_, 2) == "\\u") {
    const std::optional<unsigned> next = ReadHex4(pos_ + 2);
    if (next && *next >= 0xDC00 && *next <= 0xDFFF) {
      pos_ += 6;
      return true;
    }
  }
  if (high || low) Replace(start, pos_, kReplacementEscape);
  return true;
}

bool Scanner::ScanDigits(std::string_view where) {
  if (AtEnd() || !IsDigit(Peek())) return Fail(where);
  while (!AtEnd() && IsDigit(Peek())) ++pos_;
  return true;
}

bool Scanner::ScanNumber() {
  const std::size_t start = pos_;
  if (Peek() == '-') ++pos_;
  const std::size_t digits_start = pos_;
  if (!AtEnd() && Peek() == '0') {
    ++pos_;
  } else if (!ScanDigits("in numeric literal")) {
    return false;
  }
  const std::size_t integer_digits = pos_ - digits_start;
  bool has_exponent = false;
  if (!AtEnd() && Peek() == '.') {
    ++pos_;
    if (!ScanDigits("after decimal point in numeric literal")) return false;
  }
  if (!AtEnd() && (Peek() == 'e' || Peek() == 'E')) {
    has_exponent = true;
    ++pos_;
    if (!AtEnd() && (Peek() == '+' || Peek() == '-')) ++pos_;
    if (!ScanDigits("in exponent of numeric literal")) return false;
  }
  // Numbers are judged later from their literal; the stand-in keeps the
  // library away from values it cannot represent.
  out_.number_starts.push_back(start);
  if (has_exponent || integer_digits > kMaxLibraryIntegerDigits) Replace(start, pos_, kNumberStandIn);
  return true;
}

bool Scanner::ScanLiteral(std::string_view word) {
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (AtEnd()) return Fail("");
    if (Peek() != word[k]) {
      return Fail("in literal " + std::string(word) + " (expecting '" + word[k] + "')");
    }
    Copy();
  }
  return true;
}

}  // namespace

Result<ScannedJson> ScanJson(std::string_view body) { return Scanner(body).Run(); }

std::string_view NumberLiteralAt(std::string_view body, std::size_t start) {
  // In valid JSON a number is followed by none of these characters.
  const std::size_t end = body.find_first_not_of("0123456789+-.eE", start);
  return body.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

}  // namespace tessaline::quote
