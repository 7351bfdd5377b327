// Fuzzed tables: any bytes as cell texts, any row lengths, fuzzed settings for
// both sections, all four width settings and tab widths 1 to 32.
//
// Input: three setting bytes, then the rows. Byte 0 is the heading section,
// byte 1 the body section (bit 0 trim, bit 1 expand tabs, bit 2 format
// headings, bits 3-4 alignment, bit 5 left padding "~" instead of " ", bit 6
// the same for the right padding); byte 2 holds the width settings (bits 0-1)
// and the tab width (bits 2-6, plus 1). Rows end at 0x1E, cells at 0x1F; the
// first row is the heading.
//
// Checked: the Table class draws exactly the table that this file builds on
// its own from the rows as PrepareRow prepares them (tabs expanded at
// once): column widths that are the widest cell line of each column with its
// paddings (at least 1), and every line as those widths, the section styles
// and the visual lines call for, so every border line and content line has
// the same display width and the same column positions, measured segment by
// segment with TextWidth; one line per write; and as many bytes as the table
// counted before drawing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "table/line_sink.h"
#include "table/prepare.h"
#include "table/table.h"
#include "table/width/testing/width_testing.h"
#include "table/width/text_width.h"
#include "tests/support/table_support.h"

namespace {

using tessaline::fuzz::Check;
using tessaline::table::Alignment;
using tessaline::table::PreparedRow;
using tessaline::table::SectionSettings;
using tessaline::table::VisualLine;
using tessaline::width::TextWidth;

constexpr char kRowEnd = '\x1E';
constexpr char kCellEnd = '\x1F';
constexpr std::size_t kSettingBytes = 3;
constexpr int kMaxTabColumns = 32;

SectionSettings SettingsFrom(std::uint8_t bits) {
  SectionSettings settings;
  settings.trim = (bits & 1u) != 0;
  settings.expand_tabs = (bits & 2u) != 0;
  settings.format_heading = (bits & 4u) != 0;
  // Value 3 is no named alignment; the drawing treats it as left.
  settings.alignment = static_cast<Alignment>((bits >> 3) & 3u);
  settings.left_padding = (bits & 32u) != 0 ? "~" : " ";
  settings.right_padding = (bits & 64u) != 0 ? "~" : " ";
  return settings;
}

// Rows of cell texts; views into the input.
std::vector<std::vector<std::string_view>> SplitRows(std::string_view text) {
  std::vector<std::vector<std::string_view>> rows(1);
  std::size_t start = 0;
  for (std::size_t pos = 0; pos <= text.size(); ++pos) {
    const bool end = pos == text.size();
    if (end || text[pos] == kCellEnd || text[pos] == kRowEnd) {
      // An empty last piece of a row is no cell, so rows of no cells exist.
      if (pos > start || (!end && text[pos] == kCellEnd)) {
        rows.back().push_back(text.substr(start, pos - start));
      }
      if (!end && text[pos] == kRowEnd) rows.emplace_back();
      start = pos + 1;
    }
  }
  return rows;
}

void CheckPrepared(const PreparedRow& row, std::size_t cell_count) {
  Check(cell_count == 0 ? row.lines.empty() : !row.lines.empty(),
        "a row has visual lines exactly when it has cells");
  for (const VisualLine& line : row.lines) {
    Check(line.size() == cell_count, "a visual line does not hold one text per cell");
    for (std::string_view text : line) {
      Check(text.find('\n') == std::string_view::npos, "a cell line holds a line feed");
    }
  }
}

void Widen(const PreparedRow& row, std::size_t padding, std::vector<std::size_t>& widths) {
  for (const VisualLine& line : row.lines) {
    if (widths.size() < line.size()) widths.resize(line.size(), 1);
    for (std::size_t i = 0; i < line.size(); ++i) {
      widths[i] = std::max(widths[i], TextWidth(line[i]) + padding);
    }
  }
}

std::string Repeat(std::string_view piece, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += piece;
  return out;
}

// Left corner, the columns with a junction between two neighbours, right
// corner: "++" for a table of no columns.
std::string Border(const std::vector<std::size_t>& widths) {
  std::string line = "+";
  for (std::size_t i = 0; i < widths.size(); ++i) {
    if (i > 0) line += "+";
    line += Repeat("-", widths[i]);
  }
  return line + "+\n";
}

// One cell as it must be drawn: paddings (one column each), the text, and
// padding up to the column width.
std::string Cell(std::string_view text, std::size_t width, const SectionSettings& settings) {
  const std::string& left = settings.left_padding;
  const std::string& right = settings.right_padding;
  const std::size_t text_width = TextWidth(text);
  Check(text_width + 2 <= width, "a column is too narrow for its text and paddings");
  const std::size_t free = width - text_width;  // at least 2
  std::string cell;
  switch (settings.alignment) {
    case Alignment::kRight:
      cell = Repeat(left, free - 1) + std::string(text) + right;
      break;
    case Alignment::kCenter: {
      const std::size_t before = (free - 2) / 2;
      cell = Repeat(left, before + 1) + std::string(text) + Repeat(right, free - 1 - before);
      break;
    }
    case Alignment::kLeft:
    default:
      cell = left + std::string(text) + Repeat(right, free - 1);
      break;
  }
  // The segment's display width, measured piece by piece (a cell text may hold
  // "|", "+" or bytes that would join a neighbour's when measured as a whole).
  Check(TextWidth(text) + (cell.size() - text.size()) * TextWidth(left) == width,
        "a cell is not exactly its column's width");
  return cell;
}

std::string Content(const VisualLine& line, const std::vector<std::size_t>& widths,
                    const SectionSettings& settings) {
  std::string out = "|";
  for (std::size_t i = 0; i < widths.size(); ++i) {
    if (i > 0) out += "|";
    out += Cell(i < line.size() ? line[i] : std::string_view(), widths[i], settings);
  }
  return out + "|\n";
}

bool AllEmpty(const VisualLine& line) {
  return std::all_of(line.begin(), line.end(), [](std::string_view t) { return t.empty(); });
}

// The whole table as it must be drawn.
std::string Expected(const PreparedRow& heading, const std::vector<PreparedRow>& body,
                     const std::vector<std::size_t>& widths,
                     const SectionSettings& heading_settings,
                     const SectionSettings& body_settings) {
  std::string out;
  if (!heading.lines.empty()) out += Border(widths);
  for (const VisualLine& line : heading.lines) out += Content(line, widths, heading_settings);
  if (!body.empty()) out += Border(widths);
  for (const PreparedRow& row : body) {
    for (std::size_t j = 0; j < row.lines.size(); ++j) {
      if (j > 0 && AllEmpty(row.lines[j])) continue;
      out += Content(row.lines[j], widths, body_settings);
    }
  }
  // The bottom border closes whatever was drawn, the line under the heading included.
  if (!out.empty()) out += Border(widths);
  return out;
}

// Sets the width settings and the tab width unless they are in force already:
// emptying the width cache costs more than a small table, so consecutive
// inputs with the same setting byte keep it.
void ApplyIfChanged(const tessaline::width::WidthSettings& settings, int tab_columns) {
  static tessaline::width::WidthSettings applied_settings;
  static int applied_tab_columns = 0;
  if (applied_tab_columns == tab_columns && applied_settings == settings) return;
  tessaline::width::SetTabColumnsForTesting(tab_columns);
  tessaline::width::ApplyWidthSettings(settings);
  applied_settings = settings;
  applied_tab_columns = tab_columns;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kSettingBytes) return 0;
  SectionSettings heading_settings = SettingsFrom(data[0]);
  SectionSettings body_settings = SettingsFrom(data[1]);
  ApplyIfChanged({(data[2] & 1u) != 0, (data[2] & 2u) != 0}, (data[2] >> 2) % kMaxTabColumns + 1);
  const auto rows = SplitRows(
      std::string_view(reinterpret_cast<const char*>(data + kSettingBytes), size - kSettingBytes));
  const std::vector<std::string_view>& headings = rows.front();

  // Each row prepared on its own.
  const PreparedRow heading = tessaline::table::PrepareRow(headings, heading_settings);
  CheckPrepared(heading, headings.size());
  std::vector<PreparedRow> body;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    body.push_back(tessaline::table::PrepareRow(rows[r], body_settings));
    CheckPrepared(body.back(), rows[r].size());
  }
  // The column widths, computed here independently of the table's own.
  std::vector<std::size_t> widths;
  Widen(heading,
        TextWidth(heading_settings.left_padding) + TextWidth(heading_settings.right_padding),
        widths);
  for (const PreparedRow& row : body) {
    Widen(row, TextWidth(body_settings.left_padding) + TextWidth(body_settings.right_padding),
          widths);
  }
  const std::string expected = Expected(heading, body, widths, heading_settings, body_settings);

  // The Table class over the same rows.
  tessaline::testing::MemorySink table_sink;
  tessaline::table::Table table(table_sink);
  table.SetHeadingSettings(heading_settings);
  table.SetBodySettings(body_settings);
  table.SetHeadings(headings);
  for (std::size_t r = 1; r < rows.size(); ++r) table.Append(rows[r]);
  table.Prepare();
  const std::uint64_t counted = table.DrawnBytes();
  Check(table.Draw() == tessaline::table::Delivery::kWhole,
        "Table lost a line to a sink that keeps every one");
  Check(table_sink.text() == expected, "Table drew other lines than its widths call for");
  Check(counted == expected.size(), "Table counted other bytes than it drew");
  Check(table_sink.writes() == static_cast<int>(std::count(expected.begin(), expected.end(), '\n')),
        "Table did not write one line per write");
  return 0;
}
