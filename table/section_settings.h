#ifndef TESSALINE_TABLE_SECTION_SETTINGS_H_
#define TESSALINE_TABLE_SECTION_SETTINGS_H_

#include <string>

namespace tessaline::table {

enum class Alignment { kLeft, kRight, kCenter };

// How the cells of one section (heading or body) are prepared and drawn.
struct SectionSettings {
  bool trim = false;            // remove White_Space at both ends of each text
  bool expand_tabs = true;      // replace each tab by width::TabColumns() blanks
  bool format_heading = false;  // pass each text through FormatHeading
  Alignment alignment = Alignment::kLeft;
  std::string left_padding = " ";
  std::string right_padding = " ";
};

// Headings: trimmed, formatted and centred. Body: left-aligned, as it stands.
inline SectionSettings DefaultHeadingSettings() {
  SectionSettings settings;
  settings.trim = true;
  settings.format_heading = true;
  settings.alignment = Alignment::kCenter;
  return settings;
}

inline SectionSettings DefaultBodySettings() { return SectionSettings{}; }

}  // namespace tessaline::table

#endif  // TESSALINE_TABLE_SECTION_SETTINGS_H_
