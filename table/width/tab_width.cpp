#include "table/width/tab_width.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "util/ascii.h"
#include "util/fd.h"
#include "util/integer.h"

namespace tessaline::width {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxTabColumns = 32;
constexpr int kProjectTabColumns = 4;
constexpr int kVt52TabColumns = 2;
constexpr int kDefaultTabColumns = 8;
constexpr std::int64_t kMaxEditorConfigValue = 2147483647;
constexpr std::size_t kMaxEditorConfigLine = 64 * 1024;
// Real .editorconfig files hold a few kilobytes. Reading stops after this
// many bytes, as if the file ended there, so that no file can make the
// decision slow or costly.
constexpr std::size_t kMaxEditorConfigBytes = 1024 * 1024;

constexpr std::array<const char*, 3> kTabVariables = {"TABWIDTH", "TS", "VIM_TABSTOP"};
constexpr const char kEditorConfigName[] = ".editorconfig";

constexpr std::array<std::string_view, 15> kProjectMarkers = {
    "package.json",     "package-lock.json", "yarn.lock",     "pnpm-lock.yaml", "setup.py",
    "pyproject.toml",   "requirements.txt",  "Pipfile",       "pom.xml",        "build.gradle",
    "build.gradle.kts", "Cargo.toml",        "composer.json", "CMakeLists.txt", "meson.build"};
// Each stands for the pattern "*." followed by the extension.
constexpr std::array<std::string_view, 6> kSourceExtensions = {"py",   "js", "ts",
                                                               "java", "rs", "cpp"};

std::atomic<int> decided_columns{0};
std::mutex decide_mutex;

int Capped(std::int64_t columns) {
  return static_cast<int>(std::min<std::int64_t>(columns, kMaxTabColumns));
}

// A number of 1 or more, however large, is taken, and capped.
std::optional<int> FromVariables(const util::EnvLookup& env) {
  for (const char* name : kTabVariables) {
    const util::ParsedDecimal value = util::ParseDecimal(env(name), 1);
    if (value.outcome == util::ParsedDecimal::Outcome::kAboveRange) return kMaxTabColumns;
    if (value.ok()) return Capped(value.value);
  }
  return std::nullopt;
}

// Takes the next line of `text`, without its line feed, into `line`. False at
// the end, and for a line longer than kMaxEditorConfigLine, which ends the
// reading.
bool NextLine(std::string_view& text, std::string_view& line) {
  if (text.empty()) return false;
  const std::size_t end = text.find('\n');
  line = text.substr(0, end);
  if (line.size() > kMaxEditorConfigLine) return false;
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return true;
}

bool IsRelevantSection(std::string_view name) {
  if (name == "*") return true;
  for (std::string_view extension : kSourceExtensions) {
    for (std::size_t dot = name.find('.'); dot != std::string_view::npos;
         dot = name.find('.', dot + 1)) {
      if (name.substr(dot + 1, extension.size()) == extension) return true;
    }
  }
  return false;
}

// The tab width a "key = value" line gives, if it gives one.
std::optional<std::int64_t> SettingValue(std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view key = util::TrimAscii(line.substr(0, equals));
  const std::string_view value = util::TrimAscii(line.substr(equals + 1));
  if (key != "tab_width" && key != "indent_size") return std::nullopt;
  if (key == "indent_size" && value == "tab") return std::nullopt;
  const util::ParsedDecimal number = util::ParseDecimal(value, 1, kMaxEditorConfigValue);
  if (!number.ok()) return std::nullopt;
  return number.value;
}

// The value one .editorconfig file yields: the first one inside a relevant
// section, else the first one outside any.
std::optional<std::int64_t> ReadEditorConfig(const fs::path& path) {
  // Anyone may put an .editorconfig where the program looks (in /tmp, say):
  // only a regular file is read, and only its start.
  const std::optional<util::FileHead> contents =
      util::ReadRegularFile(path.c_str(), kMaxEditorConfigBytes);
  if (!contents) return std::nullopt;
  std::optional<std::int64_t> fallback;
  bool relevant = false;
  std::string_view rest = contents->bytes;
  std::string_view raw_line;
  while (NextLine(rest, raw_line)) {
    const std::string_view line = util::TrimAscii(raw_line);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      relevant = IsRelevantSection(line.substr(1, line.size() - 2));
      continue;
    }
    const auto value = SettingValue(line);
    if (!value) continue;
    if (relevant) return value;
    if (!fallback) fallback = value;
  }
  return fallback;
}

std::optional<int> FromEditorConfig() {
  std::error_code error;
  fs::path directory = fs::current_path(error);
  if (error || directory.empty()) return std::nullopt;
  // The root directory's own file is never read.
  while (directory.has_relative_path()) {
    if (const auto value = ReadEditorConfig(directory / kEditorConfigName)) {
      return Capped(*value);
    }
    directory = directory.parent_path();
  }
  return std::nullopt;
}

bool MatchesSourcePattern(std::string_view name) {
  for (std::string_view extension : kSourceExtensions) {
    if (name.size() > extension.size() &&
        name.substr(name.size() - extension.size()) == extension &&
        name[name.size() - extension.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

bool HasProjectMarker() {
  std::error_code error;
  for (std::string_view marker : kProjectMarkers) {
    // exists() follows a symbolic link: a dangling one does not count.
    if (fs::exists(fs::path(marker), error)) return true;
  }
  fs::directory_iterator entries(".", error);
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    if (MatchesSourcePattern(entries->path().filename().native())) return true;
  }
  return false;
}

}  // namespace

int DecideTabColumns(const util::EnvLookup& env) {
  if (const auto columns = FromVariables(env)) return *columns;
  if (const auto columns = FromEditorConfig()) return *columns;
  if (HasProjectMarker()) return kProjectTabColumns;
  if (util::AsciiLowercase(env("TERM")).find("vt52") != std::string::npos) {
    return kVt52TabColumns;
  }
  return kDefaultTabColumns;
}

int TabColumns() {
  int columns = decided_columns.load(std::memory_order_acquire);
  if (columns != 0) return columns;
  // A caller arriving while another decides waits here for its result.
  std::lock_guard<std::mutex> lock(decide_mutex);
  columns = decided_columns.load(std::memory_order_relaxed);
  if (columns == 0) {
    try {
      columns = DecideTabColumns();
    } catch (const std::bad_alloc&) {
      // Sources that cannot be consulted for want of memory yield nothing,
      // like any other source that cannot be read.
      columns = kDefaultTabColumns;
    }
    decided_columns.store(columns, std::memory_order_release);
  }
  return columns;
}

void SetTabColumnsForTesting(int columns) {
  std::lock_guard<std::mutex> lock(decide_mutex);
  decided_columns.store(columns, std::memory_order_release);
}

}  // namespace tessaline::width
