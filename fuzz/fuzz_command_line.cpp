// Any argument vector (the input split at NUL bytes) through the command-line
// parser, and every argument through QuotedText.
//
// Checked: an error carries a message, the other outcomes none; only a run
// sets `author`; a vector whose first argument is no flag is a plain run;
// messages are valid UTF-8 when the arguments are; QuotedText gives valid UTF-8 between double
// quotes, and plain printable ASCII without quote or backslash comes out unchanged.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "fuzz/fuzz_support.h"
#include "util/quoted_text.h"

namespace {

using tessaline::app::CommandLine;
using tessaline::fuzz::Check;
using tessaline::fuzz::IsValidUtf8;

std::vector<std::string_view> SplitAtNul(std::string_view text) {
  std::vector<std::string_view> args;
  if (text.empty()) return args;
  std::size_t start = 0;
  for (std::size_t pos = 0; pos <= text.size(); ++pos) {
    if (pos == text.size() || text[pos] == '\0') {
      args.push_back(text.substr(start, pos - start));
      start = pos + 1;
    }
  }
  return args;
}

bool IsPlain(std::string_view text) {
  for (char c : text) {
    if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') return false;
  }
  return true;
}

void CheckQuote(std::string_view text) {
  const std::string quoted = tessaline::util::QuotedText(text);
  Check(quoted.size() >= 2 && quoted.front() == '"' && quoted.back() == '"',
        "QuotedText does not give a text between double quotes");
  Check(IsValidUtf8(quoted), "QuotedText gave malformed UTF-8");
  if (IsPlain(text)) {
    Check(quoted == "\"" + std::string(text) + "\"", "QuotedText changed plain ASCII");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> args = SplitAtNul(input);
  const CommandLine parsed = tessaline::app::ParseCommandLine(args);
  switch (parsed.outcome) {
    case CommandLine::Outcome::kError:
      Check(!parsed.message.empty(), "an error without a message");
      // Names and whole arguments appear unchanged (%s), so only valid
      // arguments promise a valid message.
      if (IsValidUtf8(input)) {
        Check(IsValidUtf8(parsed.message), "an error message is malformed UTF-8");
      }
      Check(!parsed.author, "an error sets author");
      break;
    case CommandLine::Outcome::kHelp:
      Check(parsed.message.empty(), "a help request with a message");
      Check(!parsed.author, "a help request sets author");
      break;
    case CommandLine::Outcome::kRun:
      Check(parsed.message.empty(), "a run with a message");
      break;
  }
  const bool first_is_flag = !args.empty() && args.front().size() > 1 && args.front()[0] == '-';
  if (!first_is_flag) {
    Check(parsed.outcome == CommandLine::Outcome::kRun && !parsed.author,
          "a vector that starts with no flag is not a plain run");
  }
  for (std::string_view arg : args) CheckQuote(arg);
  (void)tessaline::app::UsageText(args.empty() ? std::string_view("tessaline") : args.front());
  return 0;
}
