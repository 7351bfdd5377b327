#ifndef TESSALINE_TABLE_WIDTH_WIDTH_SETTINGS_H_
#define TESSALINE_TABLE_WIDTH_WIDTH_SETTINGS_H_

#include "util/environment.h"

namespace tessaline::width {

// Name of the environment variable that overrides the automatic choice of
// WideAmbiguous: "1", "on", "true", "yes" set it, "0", "off", "false", "no"
// clear it (any case, not trimmed).
inline constexpr const char kEastAsianVariable[] = "TESSALINE_EAST_ASIAN";

struct WidthSettings {
  bool wide_ambiguous = false;      // Ambiguous code points count 2 columns.
  bool narrow_box_drawing = false;  // U+2500..U+257F count 1 column.

  bool operator==(const WidthSettings&) const = default;
};

using util::EnvLookup;

// Whether the environment names a terminal known to draw ambiguous and box
// drawing characters one column wide.
bool ModernTerminal(const EnvLookup& env);

// Whether the locale variables (LC_ALL, LC_CTYPE, LANG) name an East Asian
// locale.
bool EastAsianLocale(const EnvLookup& env);

// The width settings the environment asks for; reads nothing else.
WidthSettings DecideWidthSettings(const EnvLookup& env);

}  // namespace tessaline::width

#endif  // TESSALINE_TABLE_WIDTH_WIDTH_SETTINGS_H_
