#include "table/width/tab_decision.h"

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

#include "table/width/editorconfig.h"
#include "util/ascii.h"
#include "util/integer.h"

namespace tessaline::width {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxTabColumns = 32;
constexpr int kProjectTabColumns = 4;
constexpr int kVt52TabColumns = 2;
constexpr int kDefaultTabColumns = 8;

constexpr std::array<const char*, 3> kTabVariables = {"TABWIDTH", "TS", "VIM_TABSTOP"};

constexpr std::array<std::string_view, 15> kProjectMarkers = {
    "package.json",     "package-lock.json", "yarn.lock",     "pnpm-lock.yaml", "setup.py",
    "pyproject.toml",   "requirements.txt",  "Pipfile",       "pom.xml",        "build.gradle",
    "build.gradle.kts", "Cargo.toml",        "composer.json", "CMakeLists.txt", "meson.build"};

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

std::optional<int> FromEditorConfig() {
  if (const auto value = SearchEditorConfig()) return Capped(*value);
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

// What TabColumnsMemo keeps: the decided width, 0 while undecided.
std::atomic<int> decided_columns{0};
std::mutex decide_mutex;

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

int TabColumnsMemo::Get() {
  int columns = decided_columns.load(std::memory_order_acquire);
  if (columns != 0) return columns;
  // A caller arriving while another decides waits here for its result.
  std::lock_guard<std::mutex> lock(decide_mutex);
  columns = decided_columns.load(std::memory_order_relaxed);
  if (columns == 0) {
    try {
      columns = DecideTabColumns(util::RealEnvironment);
    } catch (const std::bad_alloc&) {
      // Sources that cannot be consulted for want of memory yield nothing,
      // like any other source that cannot be read: a fallback to the
      // default, not a failure of the table.
      columns = kDefaultTabColumns;
    }
    decided_columns.store(columns, std::memory_order_release);
  }
  return columns;
}

void TabColumnsMemo::Set(int columns) {
  std::lock_guard<std::mutex> lock(decide_mutex);
  decided_columns.store(columns, std::memory_order_release);
}

}  // namespace tessaline::width
