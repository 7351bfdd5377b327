#include "table/width/tab_width.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "util/ascii.h"

namespace tessaline::width {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxTabColumns = 32;
constexpr int kProjectTabColumns = 4;
constexpr int kVt52TabColumns = 2;
constexpr int kDefaultTabColumns = 8;
constexpr std::int64_t kMaxEditorConfigValue = 2147483647;
constexpr std::size_t kMaxEditorConfigLine = 64 * 1024;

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

// A decimal integer: an optional sign, then one or more digits, nothing else.
// Large values saturate near 2^62, far above every limit the callers apply,
// so any number of digits compares right without overflow.
std::optional<std::int64_t> ParseInteger(std::string_view text) {
  constexpr std::int64_t kSaturated = std::int64_t{1} << 62;
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value >= kSaturated / 10 ? kSaturated : value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

int Capped(std::int64_t columns) {
  return static_cast<int>(std::min<std::int64_t>(columns, kMaxTabColumns));
}

std::optional<int> FromVariables(const EnvLookup& env) {
  for (const char* name : kTabVariables) {
    const auto value = ParseInteger(env(name));
    if (value && *value >= 1) return Capped(*value);
  }
  return std::nullopt;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Strip(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Reads one line without its line feed. False at the end of the file, on a
// read error (a directory, say), and for a line longer than
// kMaxEditorConfigLine, which ends the reading. C stdio rather than a
// std::filebuf, which throws when a read fails.
bool ReadLine(std::FILE* in, std::string& line) {
  line.clear();
  for (;;) {
    const int c = std::getc(in);
    if (c == EOF) return !line.empty() && !std::ferror(in);
    if (c == '\n') return true;
    if (line.size() == kMaxEditorConfigLine) return false;
    line.push_back(static_cast<char>(c));
  }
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
  const std::string_view key = Strip(line.substr(0, equals));
  const std::string_view value = Strip(line.substr(equals + 1));
  if (key != "tab_width" && key != "indent_size") return std::nullopt;
  if (key == "indent_size" && value == "tab") return std::nullopt;
  const auto number = ParseInteger(value);
  if (!number || *number < 1 || *number > kMaxEditorConfigValue) {
    return std::nullopt;
  }
  return number;
}

// The value one .editorconfig file yields: the first one inside a relevant
// section, else the first one outside any.
std::optional<std::int64_t> ReadEditorConfig(const fs::path& path) {
  const File file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::nullopt;
  std::optional<std::int64_t> fallback;
  bool relevant = false;
  std::string buffer;
  while (ReadLine(file.get(), buffer)) {
    const std::string_view line = Strip(buffer);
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

int DecideTabColumns(const EnvLookup& env) {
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
    columns = DecideTabColumns();
    decided_columns.store(columns, std::memory_order_release);
  }
  return columns;
}

void SetTabColumnsForTesting(int columns) {
  std::lock_guard<std::mutex> lock(decide_mutex);
  decided_columns.store(columns, std::memory_order_release);
}

}  // namespace tessaline::width
