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

// The start of a file, as ReadRegularFile read it.
struct FileHead {
  std::string bytes;
  bool whole = true;  // false: the file holds more than the bytes asked for
};

// At most the first `max_bytes` of the file open as `fd`, and never more than
// the size the file has by fstat: a file of a pseudo file system may call
// itself regular, hold nothing by its size and give up whatever is read from
// it (/proc/kmsg, whose messages would then never reach the system's log), so
// only what a file says it holds is read, and a file of size 0 is not read at
// all. A file that grows while it is read is cut at the size fstat gave. Nothing when
// `fd` is anything but a regular file (a FIFO, a device or a directory: the
// type is asked of the descriptor itself, so nothing can be swapped in after
// the caller opened it) or cannot be read. Memory is the smaller of the two
// sizes; the caller opens (without waiting, for a FIFO or a device in place
// of a file) and closes the descriptor.
std::optional<FileHead> ReadRegularFile(int fd, std::size_t max_bytes);

}  // namespace tessaline::util

#endif  // TESSALINE_UTIL_FILE_H_
