/*
 * Runs tables of small environments through the settings decision and the two checks it rests on,
 * the terminal and the locale. Each case pairs a map of variables with the expected answer, and
 * FakeEnv turns the map into the lookup that the tested function takes. The loops use EXPECT, so
 * one wrong case doesn't hide those after it. As all cases of a table share the same expectation
 * lines, Describe adds the environment to the failure message to tell them apart.
 */
#include "table/width/width_settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace tessaline::width {
namespace {

using Env = std::map<std::string, std::string>;
using testing::FakeEnv;

// Each variable is led by a space so that the text can follow the test library's own message, and
// values are quoted so that a stray blank, as in "vscode ", shows.
std::string Describe(const Env& env) {
  std::string out;
  for (const auto& [name, value] : env) out += " " + name + "=\"" + value + "\"";
  return out.empty() ? " (empty environment)" : out;
}

struct SettingsCase {
  Env env;
  bool wide_ambiguous;
  bool narrow_box_drawing;
};

// Covers the order of the decisions: override first, then terminal, then locale.
TEST(WidthSettingsTest, DecidedFromEnvironment) {
  // An unrecognised override such as "2" is tried with both an English and a Chinese locale: the
  // answers differ, which shows that the locale decided and "2" wasn't read as on or off. Narrow
  // box drawing is expected in one case only, where the override is on and TERM contains "xterm";
  // with TERM "linux" the same override leaves it off.
  const std::vector<SettingsCase> cases = {
      {{}, false, false},
      // The override variable: on and off values in any case, not trimmed.
      {{{kEastAsianVariable, "1"}}, true, false},
      {{{kEastAsianVariable, "TRUE"}}, true, false},
      {{{kEastAsianVariable, "Yes"}}, true, false},
      {{{kEastAsianVariable, "On"}}, true, false},
      {{{kEastAsianVariable, "2"}, {"LANG", "en_US.UTF-8"}}, false, false},
      {{{kEastAsianVariable, " 1"}, {"LANG", "en_US.UTF-8"}}, false, false},
      {{{kEastAsianVariable, "2"}, {"LANG", "zh_CN.UTF-8"}}, true, false},
      {{{kEastAsianVariable, "no"}, {"LANG", "zh_CN.UTF-8"}}, false, false},
      {{{kEastAsianVariable, "0"}, {"LANG", "ja_JP"}, {"TERM", "xterm"}}, false, false},
      {{{kEastAsianVariable, "off"}, {"LANG", "ja_JP"}}, false, false},
      {{{kEastAsianVariable, "FALSE"}, {"LANG", "ja_JP"}}, false, false},
      {{{kEastAsianVariable, "1"}, {"TERM", "xterm-256color"}}, true, true},
      {{{kEastAsianVariable, "1"}, {"TERM", "linux"}}, true, false},
      // The automatic decision.
      {{{"LANG", "zh_CN.UTF-8"}, {"TERM", "linux"}}, true, false},
      {{{"LANG", "zh_CN.UTF-8"}, {"TERM", "xterm-256color"}}, false, false},
      {{{"LANG", "zh_CN.UTF-8"}, {"TERM_PROGRAM", "WezTerm"}}, false, false},
      {{{"LANG", "zh_CN.UTF-8"}, {"VTE_VERSION", "7200"}}, false, false},
      {{{"LANG", "zh_CN.UTF-8"}, {"VTE_VERSION", ""}}, true, false},
      {{{"LC_ALL", "C"}, {"LANG", "zh_CN.UTF-8"}}, false, false},
      {{{"LC_ALL", ""}, {"LC_CTYPE", "ko_KR.UTF-8"}, {"LANG", "C"}}, true, false},
  };
  for (const SettingsCase& c : cases) {
    const WidthSettings got = DecideWidthSettings(FakeEnv(c.env));
    EXPECT_EQ(got.wide_ambiguous, c.wide_ambiguous) << Describe(c.env);
    EXPECT_EQ(got.narrow_box_drawing, c.narrow_box_drawing) << Describe(c.env);
  }
}

struct ModernCase {
  Env env;
  bool modern;
};

TEST(WidthSettingsTest, ModernTerminal) {
  // TERM is also searched for substrings, so "xterm-256color" passes in any case, while
  // "rxvt-unicode" contains none of them. TERM_PROGRAM must equal a listed name as a whole, so the
  // trailing blank in "vscode " makes it fail.
  const std::vector<ModernCase> cases = {
      {{}, false},
      {{{"TERM", "linux"}}, false},
      {{{"TERM", "vt100"}}, false},
      {{{"TERM", "xterm"}}, true},
      {{{"TERM", "XTERM-256COLOR"}}, true},
      {{{"TERM", "xterm-mono"}}, false},
      {{{"TERM", "screen.xterm-mono"}}, true},
      {{{"TERM", "screen-256color"}}, true},
      {{{"TERM", "tmux-256color"}}, true},
      {{{"TERM", "alacritty"}}, true},
      {{{"TERM", "rxvt-unicode"}}, false},
      {{{"TERM_PROGRAM", "vscode"}}, true},
      {{{"TERM_PROGRAM", "iTerm.app"}}, true},
      {{{"TERM_PROGRAM", "Apple_Terminal"}}, false},
      {{{"TERM_PROGRAM", "vscode "}}, false},
      {{{"TERM_PROGRAM", "Windows Terminal"}}, true},
      {{{"TERM_PROGRAM_WSL", "1"}}, true},
      {{{"ALACRITTY_LOG", "/tmp/log"}}, true},
      {{{"VTE_VERSION", ""}, {"ALACRITTY_LOG", ""}}, false},
  };
  for (const ModernCase& c : cases) {
    EXPECT_EQ(ModernTerminal(FakeEnv(c.env)), c.modern) << Describe(c.env);
  }
}

struct LocaleCase {
  Env env;
  bool east_asian;
};

TEST(WidthSettingsTest, EastAsianLocale) {
  // Languages match by prefix but regions only as whole parts: "Chinese_China.936" passes on its
  // beginning, whereas "en_CNX" fails because "cnx" isn't "cn". The last cases set several
  // variables, where a non-empty LC_ALL hides the others even if it names no East Asian locale.
  const std::vector<LocaleCase> cases = {
      {{}, false},
      {{{"LANG", "zh_CN.UTF-8"}}, true},
      {{{"LANG", "zh_TW.Big5"}}, true},
      {{{"LANG", "ja_JP.eucJP"}}, true},
      {{{"LANG", "ko"}}, true},
      {{{"LANG", "Chinese_China.936"}}, true},
      {{{"LANG", "en_SG.UTF-8"}}, true},  // region part "sg"
      {{{"LANG", "kok_IN"}}, true},       // begins with "ko"
      {{{"LANG", "en_HK@euro"}}, true},
      {{{"LANG", "en_US.UTF-8"}}, false},
      {{{"LANG", "C.UTF-8"}}, false},
      {{{"LANG", "POSIX"}}, false},
      {{{"LANG", "c"}}, false},
      {{{"LANG", "en_US_cn"}}, true},  // any part after the first
      {{{"LANG", "cn"}}, false},       // the first part is no region
      {{{"LANG", "en_CNX"}}, false},
      {{{"LANG", "en_US.zh_CN"}}, false},  // the codeset is cut off first
      {{{"LANG", "en_US@zh_CN"}}, false},  // and the modifier
      {{{"LC_ALL", "C"}, {"LANG", "zh_CN.UTF-8"}}, false},
      {{{"LC_ALL", "POSIX"}, {"LC_CTYPE", "ja_JP"}}, false},
      {{{"LC_CTYPE", "ja_JP"}, {"LANG", "en_US"}}, true},
      {{{"LC_ALL", "en_US"}, {"LC_CTYPE", "ja_JP"}}, false},
  };
  for (const LocaleCase& c : cases) {
    EXPECT_EQ(EastAsianLocale(FakeEnv(c.env)), c.east_asian) << Describe(c.env);
  }
}

}  // namespace
}  // namespace tessaline::width
