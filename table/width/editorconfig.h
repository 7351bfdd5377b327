#ifndef TESSALINE_TABLE_WIDTH_EDITORCONFIG_H_
#define TESSALINE_TABLE_WIDTH_EDITORCONFIG_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tessaline::width {

// The source-file extensions: a section whose name holds a full stop followed
// by one of them is relevant, and a file "*.<extension>" in the working
// directory marks a project.
inline constexpr std::array<std::string_view, 6> kSourceExtensions = {"py",   "js", "ts",
                                                                      "java", "rs", "cpp"};

// Bytes of one .editorconfig that are read at most.
inline constexpr std::size_t kMaxEditorConfigBytes = 1024 * 1024;
// Bytes the whole search reads at most, across all directories.
inline constexpr std::size_t kMaxEditorConfigSearchBytes = 4 * 1024 * 1024;
// What else the search counts as read, so that its whole cost is bounded
// however deep the working directory lies and whatever its files are: each
// directory whose .editorconfig it looks up, and each .editorconfig that is a
// symbolic link, for the path text the kernel may resolve to follow it (a
// chain of up to 40 links of up to 4 KiB each). So the search looks in at
// most 1024 directories and follows at most 25 links.
inline constexpr std::size_t kEditorConfigDirectoryCost = 4096;
inline constexpr std::size_t kEditorConfigLinkCost = 40 * 4096;

// The indentation width the text of one .editorconfig gives, 1 to
// 2147483647: the first "tab_width" or "indent_size" inside a relevant section
// ("[*]" or one naming a source-file extension), else the first one outside
// any. A line longer than 64 KiB ends the text.
std::optional<std::int64_t> EditorConfigValue(std::string_view text);

// The value of the first .editorconfig, from the working directory upward,
// that yields one; never that of a root directory ("/", or the top of a tree
// outside "/"). A file is read only when it is a regular file (or a link to
// one), opened without waiting, and only its first kMaxEditorConfigBytes, and
// never more than its size says it holds. Once kMaxEditorConfigSearchBytes
// have been read in all, counting kEditorConfigDirectoryCost for each
// directory looked in and kEditorConfigLinkCost for each link followed, the
// search ends as if no further file yielded anything; the file it was
// reading is cut there, and a link it could not pay for is not followed. A
// line that does not end within the bytes read of its file is dropped.
// Nothing when the working directory was removed; the search also ends at a
// directory that cannot be searched (its file and ".." cannot be looked up).
// Each step up costs the same at any depth, and at most two descriptors are
// open at once, all closed on return. May throw std::bad_alloc.
std::optional<std::int64_t> SearchEditorConfig();

}  // namespace tessaline::width

#endif  // TESSALINE_TABLE_WIDTH_EDITORCONFIG_H_
