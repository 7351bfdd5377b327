#include "table/width/editorconfig.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "util/ascii.h"
#include "util/fd.h"
#include "util/file.h"
#include "util/integer.h"

namespace tessaline::width {
namespace {

constexpr std::int64_t kMaxEditorConfigValue = 2147483647;
constexpr std::size_t kMaxEditorConfigLine = 64 * 1024;
constexpr const char kEditorConfigName[] = ".editorconfig";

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

// The complete lines of a file's start: when the file goes on, its last line
// may be cut ("tab_width = 16" read as "tab_width = 1"), and is dropped.
std::string_view CompleteLines(const util::FileHead& head) {
  const std::string_view bytes = head.bytes;
  if (head.whole) return bytes;
  const std::size_t last_line_feed = bytes.rfind('\n');
  return last_line_feed == std::string_view::npos ? std::string_view()
                                                  : bytes.substr(0, last_line_feed + 1);
}

// Takes `cost` off `left` when it is there; otherwise uses `left` up, which
// ends the search.
bool Spend(std::size_t& left, std::size_t cost) {
  if (left < cost) {
    left = 0;
    return false;
  }
  left -= cost;
  return true;
}

// The .editorconfig in `directory`, opened without waiting for a FIFO's
// writer or a device. A symbolic link is followed only once `left` has paid
// kEditorConfigLinkCost: the kernel may resolve a chain of 40 long links for
// it, which takes far longer than reading a file and reads no byte that the
// budget would count otherwise.
util::ScopedFd OpenEditorConfig(int directory, std::size_t& left) {
  constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  util::ScopedFd file(::openat(directory, kEditorConfigName, kFlags | O_NOFOLLOW));
  // O_NOFOLLOW refuses a link with ELOOP (EMLINK on FreeBSD).
  if (file.valid() || (errno != ELOOP && errno != EMLINK)) return file;
  if (!Spend(left, kEditorConfigLinkCost)) return file;
  return util::ScopedFd(::openat(directory, kEditorConfigName, kFlags));
}

// The value the .editorconfig in `directory` yields. Reads no more than
// `left` bytes of it (nor more than kMaxEditorConfigBytes), and counts them
// off `left`.
std::optional<std::int64_t> ReadEditorConfig(int directory, std::size_t& left) {
  // Anyone may put an .editorconfig where the program looks (in /tmp, say):
  // only a regular file is read, and only its start.
  const util::ScopedFd file = OpenEditorConfig(directory, left);
  if (!file.valid()) return std::nullopt;
  const std::optional<util::FileHead> contents =
      util::ReadRegularFile(file.get(), std::min(left, kMaxEditorConfigBytes));
  if (!contents) return std::nullopt;
  left -= contents->bytes.size();
  return EditorConfigValue(CompleteLines(*contents));
}

// Directories are opened only to look up names in them, which needs no
// permission to read them: O_PATH (or O_SEARCH) asks for none, where the
// system has it.
#if defined(O_PATH)
constexpr int kDirectoryFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#elif defined(O_SEARCH)
constexpr int kDirectoryFlags = O_SEARCH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

util::ScopedFd OpenDirectory(int directory, const char* name) {
  return util::ScopedFd(::openat(directory, name, kDirectoryFlags));
}

// Whether the search goes on from `directory` to its parent. Not from a
// directory that was removed (as the working directory may be: it has no
// place any more, and its ".." still leads where it used to be), nor from one
// whose ".." cannot be looked up (it may not be searched), nor from a root: a
// directory that is its own parent, as "/" is ("/.." is "/"), also under
// chroot, where "/" is the process's root.
bool HasParent(int directory) {
  struct stat own {};
  struct stat parent {};
  if (::fstat(directory, &own) != 0 || own.st_nlink == 0) return false;
  if (::fstatat(directory, "..", &parent, 0) != 0) return false;
  return own.st_dev != parent.st_dev || own.st_ino != parent.st_ino;
}

}  // namespace

std::optional<std::int64_t> EditorConfigValue(std::string_view text) {
  std::optional<std::int64_t> fallback;
  bool relevant = false;
  std::string_view raw_line;
  while (NextLine(text, raw_line)) {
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

std::optional<std::int64_t> SearchEditorConfig() {
  // A working directory may lie thousands of levels deep, each holding a
  // large file that yields nothing, or a link into a long chain: the budget,
  // which each step up pays for too, keeps the whole search as cheap as a
  // few files. Each step goes from a directory's descriptor to its
  // parent's and never names a path, which would grow with the depth and,
  // past PATH_MAX, could not be opened at all.
  std::size_t left = kMaxEditorConfigSearchBytes;
  util::ScopedFd directory = OpenDirectory(AT_FDCWD, ".");
  while (directory.valid() && HasParent(directory.get()) &&
         Spend(left, kEditorConfigDirectoryCost)) {
    if (const auto value = ReadEditorConfig(directory.get(), left)) return value;
    directory = OpenDirectory(directory.get(), "..");
  }
  return std::nullopt;
}

}  // namespace tessaline::width
