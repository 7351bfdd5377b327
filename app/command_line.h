#ifndef TESSALINE_APP_COMMAND_LINE_H_
#define TESSALINE_APP_COMMAND_LINE_H_

#include <span>
#include <string>
#include <string_view>

namespace tessaline::app {

// What the command line asks for.
struct CommandLine {
  enum class Outcome {
    kRun,    // go on; `author` holds the flag's value
    kHelp,   // a help request: write the usage text, exit 0
    kError,  // `message` names the error: write it and the usage text, exit 2
  };
  Outcome outcome = Outcome::kRun;
  bool author = false;
  std::string message;
};

// Parses the arguments after argument 0. Parsing stops at the first argument
// that is not a flag (it and the rest are ignored) or after "--". The only
// flag is `author`; "h" and "help" are help requests; the last occurrence of a
// flag wins.
CommandLine ParseCommandLine(std::span<const std::string_view> args);

// The three-line usage text for the program invoked as `program_name`.
std::string UsageText(std::string_view program_name);

}  // namespace tessaline::app

#endif  // TESSALINE_APP_COMMAND_LINE_H_
