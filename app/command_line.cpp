// The command-line rules are small but exact (one or two hyphens, "=value"
// booleans, "--", help names, last occurrence wins, fixed message texts); no
// general-purpose option library follows them to the letter, so the parser is
// written here by hand.
#include "app/command_line.h"

#include <array>
#include <cstdint>

#include "table/utf8.h"

namespace tessaline::app {
namespace {

constexpr std::string_view kAuthorFlag = "author";

// Boolean spellings accepted after "=".
constexpr std::array<std::string_view, 6> kTrueValues = {"1", "t", "T", "true", "TRUE", "True"};
constexpr std::array<std::string_view, 6> kFalseValues = {"0", "f", "F", "false", "FALSE", "False"};

bool Contains(std::span<const std::string_view> values, std::string_view value) {
  for (std::string_view v : values) {
    if (v == value) return true;
  }
  return false;
}

CommandLine Error(std::string message) {
  return {CommandLine::Outcome::kError, false, std::move(message)};
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> args) {
  CommandLine result;
  for (std::string_view arg : args) {
    if (arg.size() < 2 || arg[0] != '-') break;
    if (arg == "--") break;
    std::string_view name = arg.substr(arg[1] == '-' ? 2 : 1);
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return Error("bad flag syntax: " + std::string(arg));
    }
    std::string_view value;
    const std::size_t equals = name.find('=');
    const bool has_value = equals != std::string_view::npos;
    if (has_value) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    if (name == kAuthorFlag) {
      if (!has_value || Contains(kTrueValues, value)) {
        result.author = true;
      } else if (Contains(kFalseValues, value)) {
        result.author = false;
      } else {
        return Error("invalid boolean value " + Quote(value) + " for -" + std::string(name) +
                     ": parse error");
      }
    } else if (name == "help" || name == "h") {
      return {CommandLine::Outcome::kHelp, false, {}};
    } else {
      return Error("flag provided but not defined: -" + std::string(name));
    }
  }
  return result;
}

std::string UsageText(std::string_view program_name) {
  std::string text = "Usage of ";
  text += program_name;
  text += ":\n  -";
  text += kAuthorFlag;
  // The flag's usage text, which is empty, would follow the tab.
  text += "\n    \t\n";
  return text;
}

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendHex(std::string& out, char prefix, std::uint32_t value, int digits) {
  out += '\\';
  out += prefix;
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    out += kHexDigits[(value >> shift) & 0xF];
  }
}

// Code points a terminal would not show as a visible character: controls,
// separators other than the blank, invisible format characters and
// noncharacters.
bool IsPrintable(char32_t cp) {
  if (cp < 0x20 || cp == 0x7F) return false;
  if (cp < 0x7F) return true;
  if (cp <= 0xA0 || cp == 0xAD) return false;
  if (cp == 0x1680 || cp == 0x180E || (cp >= 0x2000 && cp <= 0x200F)) return false;
  if ((cp >= 0x2028 && cp <= 0x202F) || (cp >= 0x205F && cp <= 0x206F)) return false;
  if (cp == 0x3000 || cp == 0xFEFF || (cp >= 0xFFF9 && cp <= 0xFFFB)) return false;
  if ((cp & 0xFFFE) == 0xFFFE || (cp >= 0xFDD0 && cp <= 0xFDEF)) return false;
  if (cp >= 0xE0000 && cp <= 0xE007F) return false;                     // tags
  if ((cp >= 0xE000 && cp <= 0xF8FF) || cp >= 0xF0000) return false;      // private use
  return true;
}

void AppendEscaped(std::string& out, char32_t cp) {
  switch (cp) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\v': out += "\\v"; return;
    default: break;
  }
  if (cp < 0x80) {
    AppendHex(out, 'x', cp, 2);
  } else if (cp <= 0xFFFF) {
    AppendHex(out, 'u', cp, 4);
  } else {
    AppendHex(out, 'U', cp, 8);
  }
}

}  // namespace

std::string Quote(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    const table::Decoded decoded = table::DecodeAt(text, 0);
    const char32_t cp = decoded.code_point;
    const std::size_t length = decoded.length;
    if (!decoded.well_formed) {
      AppendHex(out, 'x', static_cast<unsigned char>(text[0]), 2);
      text.remove_prefix(1);
      continue;
    }
    if (cp == '"' || cp == '\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (IsPrintable(cp)) {
      out += text.substr(0, length);
    } else {
      AppendEscaped(out, cp);
    }
    text.remove_prefix(length);
  }
  out += '"';
  return out;
}

}  // namespace tessaline::app
