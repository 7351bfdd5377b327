/*
 * Chooses the width settings from environment variables, read only through the lookup function the
 * caller passes in. A recognised override value decides the ambiguous width; otherwise it is wide
 * only for an East Asian locale on a terminal not taken for a modern one. The terminal check runs
 * in either case, because narrow box drawing depends on it even when the override decides.
 * Override, terminal and locale values are lowercased before they are looked up, so the tables of
 * values must hold lower-case text.
 */
#include "table/width/width_settings.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

#include "util/ascii.h"

namespace tessaline::width {
namespace {

constexpr std::array<std::string_view, 4> kOnValues = {"1", "on", "true", "yes"};
constexpr std::array<std::string_view, 4> kOffValues = {"0", "off", "false", "no"};

// Lower-case values of TERM_PROGRAM (or TERM) naming terminals known to draw
// ambiguous and box drawing characters one column wide.
// clang-format off
constexpr std::array<std::string_view, 19> kModernTerminalNames = {
    "vscode", "visual studio code", "iterm.app", "iterm2", "windows terminal",
    "windowsterminal", "alacritty", "kitty", "hyper", "tabby", "terminus",
    "fluentterminal", "warp", "ghostty", "rio", "jetbrains-jediterm",
    "xterm-kitty", "xterm-ghostty", "wezterm"};
// clang-format on

// Set to any non-empty value only by terminals that handle ambiguous widths.
constexpr std::array<const char*, 3> kModernTerminalMarkers = {"TERM_PROGRAM_WSL", "VTE_VERSION",
                                                               "ALACRITTY_LOG"};

// In order of precedence: the first non-empty one decides alone.
constexpr std::array<const char*, 3> kLocaleVariables = {"LC_ALL", "LC_CTYPE", "LANG"};
constexpr std::array<std::string_view, 10> kEastAsianLanguagePrefixes = {
    "zh", "ja", "ko", "chi", "zho", "jpn", "kor", "chinese", "japanese", "korean"};
constexpr std::array<std::string_view, 8> kEastAsianRegions = {"cn", "tw", "hk", "mo",
                                                               "jp", "kr", "kp", "sg"};

template <std::size_t N>
bool IsOneOf(std::string_view value, const std::array<std::string_view, N>& list) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Expects `term` in lower case. "xterm-mono" rules out only the xterm test, so "screen.xterm-mono"
// still passes through "screen".
bool IsModernTerm(std::string_view term) {
  if (IsOneOf(term, kModernTerminalNames)) return true;
  const bool xterm = term.find("xterm") != std::string_view::npos &&
                     term.find("xterm-mono") == std::string_view::npos;
  return xterm || term.find("screen") != std::string_view::npos ||
         term.find("tmux") != std::string_view::npos;
}

// Expects lower case. The part before the first underscore is never tested: "en_us_cn" tries "us",
// then "cn", while a bare "cn" tries nothing.
bool HasEastAsianRegion(std::string_view name) {
  std::size_t start = name.find('_');
  while (start != std::string_view::npos) {
    const std::size_t end = name.find('_', start + 1);
    // In the last part `end` is npos, which as a count takes all that remains.
    const std::string_view part =
        name.substr(start + 1, end == std::string_view::npos ? end : end - start - 1);
    if (IsOneOf(part, kEastAsianRegions)) return true;
    start = end;
  }
  return false;
}

enum class Override { kOn, kOff, kNone };

Override ReadOverride(const EnvLookup& env) {
  const std::string value = util::AsciiLowercase(env(kEastAsianVariable));
  if (IsOneOf(std::string_view(value), kOnValues)) return Override::kOn;
  if (IsOneOf(std::string_view(value), kOffValues)) return Override::kOff;
  return Override::kNone;
}

}  // namespace

bool ModernTerminal(const EnvLookup& env) {
  if (IsOneOf(std::string_view(util::AsciiLowercase(env("TERM_PROGRAM"))), kModernTerminalNames)) {
    return true;
  }
  for (const char* marker : kModernTerminalMarkers) {
    // A marker set to the empty string counts as absent.
    if (!env(marker).empty()) return true;
  }
  return IsModernTerm(util::AsciiLowercase(env("TERM")));
}

bool EastAsianLocale(const EnvLookup& env) {
  std::string name;
  for (const char* variable : kLocaleVariables) {
    name = env(variable);
    if (!name.empty()) break;
  }
  // Exact names only: "C.UTF-8" gets past this line and is turned down below, where "c" matches no
  // prefix or region.
  if (name.empty() || name == "C" || name == "POSIX") return false;
  name = name.substr(0, name.find('.'));
  name = util::AsciiLowercase(name.substr(0, name.find('@')));
  for (std::string_view prefix : kEastAsianLanguagePrefixes) {
    // substr stops at the end of a short name, so "ch" is compared whole with "chi" and differs.
    if (std::string_view(name).substr(0, prefix.size()) == prefix) return true;
  }
  return HasEastAsianRegion(name);
}

WidthSettings DecideWidthSettings(const EnvLookup& env) {
  const bool modern = ModernTerminal(env);
  WidthSettings settings;
  switch (ReadOverride(env)) {
    case Override::kOn:
      settings.wide_ambiguous = true;
      break;
    case Override::kOff:
      settings.wide_ambiguous = false;
      break;
    case Override::kNone:
      settings.wide_ambiguous = !modern && EastAsianLocale(env);
      break;
  }
  // True only when the override is on, since the automatic choice never makes ambiguous characters
  // wide on a modern terminal.
  settings.narrow_box_drawing = settings.wide_ambiguous && modern;
  return settings;
}

}  // namespace tessaline::width
