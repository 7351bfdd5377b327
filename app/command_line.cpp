// The command-line rules are small but exact (one or two hyphens, "=value"
// booleans, "--", help names, last occurrence wins, fixed message texts); no
// general-purpose option library follows them to the letter, so the parser is
// written here by hand.
#include "app/command_line.h"

#include <array>

#include "util/quoted_text.h"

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
        return Error("invalid boolean value " + util::QuotedText(value) + " for -" +
                     std::string(name) + ": parse error");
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

}  // namespace tessaline::app
