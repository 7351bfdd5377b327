/*
 * Runs the command-line parser over a table of argument lists and compares the outcome, the
 * message and, where the run goes on, the flag's value. Each row is parsed on its own, so no row
 * depends on another. The usage text is checked apart from the parser, against whole literal
 * strings.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaline::app {
namespace {

using Outcome = CommandLine::Outcome;

// One row of the table: the arguments after the program's name, and what parsing them must give.
// The arguments are views and own nothing; the rows below point them at string literals, which
// outlive the table.
struct Case {
  std::vector<std::string_view> args;
  Outcome outcome;
  bool author;
  // Compared for every outcome, so a run that goes on and a help request must both leave it empty.
  std::string message;
};

// Names the failing row in a test's output. The brackets show where each argument starts and ends,
// so an empty one stays visible: {"", "-author"} gives "args: [] [-author]", and no arguments at
// all give "args:".
std::string Describe(const std::vector<std::string_view>& args) {
  std::string text = "args:";
  for (std::string_view arg : args) {
    text += " [";
    text += arg;
    text += "]";
  }
  return text;
}

TEST(ParseCommandLine, FollowsTheFlagRules) {
  const Case cases[] = {
      {{}, Outcome::kRun, false, ""},
      // One or two hyphens, with or without a true value.
      {{"-author"}, Outcome::kRun, true, ""},
      {{"--author"}, Outcome::kRun, true, ""},
      {{"-author=true"}, Outcome::kRun, true, ""},
      {{"--author=1"}, Outcome::kRun, true, ""},
      {{"-author=t"}, Outcome::kRun, true, ""},
      {{"-author=T"}, Outcome::kRun, true, ""},
      {{"-author=TRUE"}, Outcome::kRun, true, ""},
      {{"-author=True"}, Outcome::kRun, true, ""},
      // False values behave as if the flag were absent.
      {{"-author=false"}, Outcome::kRun, false, ""},
      {{"-author=0"}, Outcome::kRun, false, ""},
      {{"-author=f"}, Outcome::kRun, false, ""},
      {{"-author=F"}, Outcome::kRun, false, ""},
      {{"-author=FALSE"}, Outcome::kRun, false, ""},
      {{"--author=False"}, Outcome::kRun, false, ""},
      // Other spellings are errors, the empty value included.
      {{"-author="}, Outcome::kError, false, "invalid boolean value \"\" for -author: parse error"},
      {{"-author=yes"},
       Outcome::kError,
       false,
       "invalid boolean value \"yes\" for -author: parse error"},
      {{"-author=tRUE"},
       Outcome::kError,
       false,
       "invalid boolean value \"tRUE\" for -author: parse error"},
      {{"-author=a\"b\\c\td\x01"},
       Outcome::kError,
       false,
       "invalid boolean value \"a\\\"b\\\\c\\td\\x01\" for -author: parse error"},
      {{"--author==1"},
       Outcome::kError,
       false,
       "invalid boolean value \"=1\" for -author: parse error"},
      // A separate argument is never the flag's value; it ends parsing.
      {{"-author", "false"}, Outcome::kRun, true, ""},
      {{"-author", "extra", "-x"}, Outcome::kRun, true, ""},
      // Arguments that end parsing.
      {{"list", "-author"}, Outcome::kRun, false, ""},
      {{"-", "-author"}, Outcome::kRun, false, ""},
      {{"", "-author"}, Outcome::kRun, false, ""},
      {{"--", "-author"}, Outcome::kRun, false, ""},
      {{"-author", "--", "-x"}, Outcome::kRun, true, ""},
      // The last occurrence wins.
      {{"-author=true", "-author=false"}, Outcome::kRun, false, ""},
      {{"-author=false", "--author"}, Outcome::kRun, true, ""},
      // Undefined names, named with one hyphen and without the value.
      {{"-author", "-x"}, Outcome::kError, false, "flag provided but not defined: -x"},
      {{"--verbose"}, Outcome::kError, false, "flag provided but not defined: -verbose"},
      {{"--verbose=3"}, Outcome::kError, false, "flag provided but not defined: -verbose"},
      {{"-Author"}, Outcome::kError, false, "flag provided but not defined: -Author"},
      {{"-美元"}, Outcome::kError, false, "flag provided but not defined: -美元"},
      // Bad syntax.
      {{"---author"}, Outcome::kError, false, "bad flag syntax: ---author"},
      {{"-=true"}, Outcome::kError, false, "bad flag syntax: -=true"},
      {{"--=x"}, Outcome::kError, false, "bad flag syntax: --=x"},
      // Help requests, also after the flag and with any value.
      {{"-h"}, Outcome::kHelp, false, ""},
      {{"--h"}, Outcome::kHelp, false, ""},
      {{"-help"}, Outcome::kHelp, false, ""},
      {{"--help"}, Outcome::kHelp, false, ""},
      {{"-help=no"}, Outcome::kHelp, false, ""},
      {{"-h="}, Outcome::kHelp, false, ""},
      {{"-author", "-help"}, Outcome::kHelp, false, ""},
      // An error stops at once: a later help request is never reached.
      {{"-x", "-help"}, Outcome::kError, false, "flag provided but not defined: -x"},
      {{"-help", "-x"}, Outcome::kHelp, false, ""},
  };
  // The checks are EXPECT, not ASSERT, so one failing row does not hide the rows after it.
  for (const Case& c : cases) {
    const CommandLine parsed = ParseCommandLine(c.args);
    EXPECT_EQ(parsed.outcome, c.outcome) << Describe(c.args);
    EXPECT_EQ(parsed.message, c.message) << Describe(c.args);
    // The flag's value counts only when the run goes on. Help and errors return a fresh result
    // with false in it, whatever came before: {"-author", "-help"} sets the flag first, yet ends
    // as a help request without it.
    if (c.outcome == Outcome::kRun) {
      EXPECT_EQ(parsed.author, c.author) << Describe(c.args);
    }
  }
}

TEST(UsageText, IsThreeLinesWithAnEmptyUsageAfterTheTab) {
  // The program's name goes in as given, path included. The third line is four spaces and a tab
  // with nothing after them, so an editor that trims line ends must not touch the expected text.
  EXPECT_EQ(UsageText("./build/tessaline"), "Usage of ./build/tessaline:\n  -author\n    \t\n");
  // An empty name is not replaced by another: the space before it and the colon after it remain.
  EXPECT_EQ(UsageText(""), "Usage of :\n  -author\n    \t\n");
}

}  // namespace
}  // namespace tessaline::app
