#include "quote/pem.h"

#include <array>
#include <cstdint>

#include "util/ascii.h"

namespace tessaline::quote {
namespace {

constexpr std::string_view kBegin = "-----BEGIN ";
constexpr std::string_view kEnd = "-----END ";
constexpr std::string_view kDashes = "-----";

// Where a block's parts lie in the text.
struct BlockSpan {
  std::string_view type;
  std::string_view body;
  std::size_t after_begin_line = 0;
  std::size_t after_block = 0;
};

std::size_t LineEnd(std::string_view text, std::size_t pos) {
  const std::size_t end = text.find('\n', pos);
  return end == std::string_view::npos ? text.size() : end;
}

// What may follow the text of a line before its line feed.
constexpr std::string_view kLineBlanks = "\r \t";

// Finds the next framed block at or after `pos`. A "-----BEGIN" line without
// a matching END line is passed over and the search goes on after it.
bool NextSpan(std::string_view text, std::size_t& pos, BlockSpan& span) {
  for (;;) {
    const std::size_t begin = text.find(kBegin, pos);
    if (begin == std::string_view::npos) return false;
    const std::size_t line_end = LineEnd(text, begin);
    pos = line_end;  // on any failure, go on after this BEGIN line
    if (begin != 0 && text[begin - 1] != '\n') continue;
    // The BEGIN marker itself ends in a blank, which trimming would take
    // from a line that holds nothing after it; trim only what follows.
    std::string_view label = util::TrimAsciiEnd(
        text.substr(begin + kBegin.size(), line_end - begin - kBegin.size()), kLineBlanks);
    if (label.size() < kDashes.size() || label.substr(label.size() - kDashes.size()) != kDashes) {
      continue;
    }
    const std::string_view type = label.substr(0, label.size() - kDashes.size());
    std::string end_line = "\n";
    end_line += kEnd;
    end_line += type;
    end_line += kDashes;
    const std::size_t end = text.find(end_line, line_end);
    if (end == std::string_view::npos) continue;
    span.type = type;
    span.body = text.substr(line_end, end - line_end);
    span.after_begin_line = line_end;
    span.after_block = end + end_line.size();
    return true;
  }
}

// Header lines ("Proc-Type: ...") come first in a block, before a blank
// line; base64 text never holds a colon.
bool HasHeaderLines(std::string_view body) { return body.find(':') != std::string_view::npos; }

constexpr signed char kNotBase64 = -1;
constexpr signed char kSkipped = -2;  // line breaks, blanks and tabs

// The value of each byte as a base64 digit, or kNotBase64 / kSkipped: one
// table load per byte, since every start decodes the whole bundle.
constexpr std::array<signed char, 256> kBase64Values = [] {
  std::array<signed char, 256> values{};
  values.fill(kNotBase64);
  for (int i = 0; i < 26; ++i) {
    values[static_cast<std::size_t>('A' + i)] = static_cast<signed char>(i);
    values[static_cast<std::size_t>('a' + i)] = static_cast<signed char>(26 + i);
  }
  for (int i = 0; i < 10; ++i) {
    values[static_cast<std::size_t>('0' + i)] = static_cast<signed char>(52 + i);
  }
  values['+'] = 62;
  values['/'] = 63;
  for (const char c : {'\n', '\r', ' ', '\t'}) values[static_cast<unsigned char>(c)] = kSkipped;
  return values;
}();

}  // namespace

bool ReadPemBlock(std::string_view text, std::size_t& pos, PemBlock& block) {
  BlockSpan span;
  while (NextSpan(text, pos, span)) {
    block.type = span.type;
    block.has_headers = HasHeaderLines(span.body);
    block.bytes.clear();
    if (!block.has_headers && !DecodeBase64(span.body, block.bytes)) {
      pos = span.after_begin_line;
      continue;
    }
    pos = span.after_block;
    return true;
  }
  return false;
}

// Writes through a plain pointer into room made up front: the loop runs over
// every byte of the bundle at every start.
bool DecodeBase64(std::string_view text, std::string& out) {
  const std::size_t first = out.size();
  out.resize(first + text.size() / 4 * 3 + 3);
  char* write = out.data() + first;
  std::uint32_t accumulator = 0;
  int bits = 0;
  std::size_t symbols = 0;
  std::size_t padding = 0;
  for (const char c : text) {
    const signed char value = kBase64Values[static_cast<unsigned char>(c)];
    if (value >= 0) {
      if (padding > 0) return false;
      accumulator = (accumulator << 6) | static_cast<std::uint32_t>(value);
      bits += 6;
      ++symbols;
      if (bits >= 8) {
        bits -= 8;
        *write++ = static_cast<char>((accumulator >> bits) & 0xFFu);
      }
    } else if (value == kSkipped) {
      continue;
    } else if (c == '=') {
      ++padding;
      ++symbols;
    } else {
      return false;
    }
  }
  out.resize(static_cast<std::size_t>(write - out.data()));
  return symbols % 4 == 0 && padding <= 2;
}

}  // namespace tessaline::quote
