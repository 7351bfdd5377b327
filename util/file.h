#ifndef TESSALINE_UTIL_FILE_H_
#define TESSALINE_UTIL_FILE_H_

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace tessaline::util {

// Reads from `fd` until `out` is full or the input ends, going on after a
// short or an interrupted read. The bytes read, fewer than out.size() only
// when the input ended; nothing on an error (also EAGAIN from a descriptor
// that would have to wait).
std::optional<std::size_t> ReadAll(int fd, std::span<std::byte> out);

// The start of a file, as ReadRegularFileAt read it.
struct FileHead {
  std::string bytes;
  bool whole = true;  // false: the file holds more than the bytes asked for
};

// At most the first `max_bytes` of the regular file `name`, relative to
// `directory` as OpenOfType takes them (or of the regular file a symbolic
// link there leads to); nothing when it cannot be opened or read, or is
// anything but a regular file. A FIFO, a device or a link to one would block
// the caller, feed it for ever or read the user's input: the file is opened
// without waiting for a writer, and its type is checked on what was opened.
// Memory grows with what was read, not with `max_bytes`. Opens one
// descriptor and closes it before returning.
std::optional<FileHead> ReadRegularFileAt(int directory, const char* name, std::size_t max_bytes);

}  // namespace tessaline::util

#endif  // TESSALINE_UTIL_FILE_H_
