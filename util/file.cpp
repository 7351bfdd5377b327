/*
 * Reads from descriptors up to a bound: ReadRegularFile asks fstat for type and size, sizes its
 * buffer from the answer, and has ReadAll fill it.
 */
#include "util/file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace tessaline::util {

std::optional<std::size_t> ReadAll(int fd, std::span<std::byte> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    // Each read starts behind the bytes already there, so short reads join up.
    const ssize_t got = ::read(fd, out.data() + filled, out.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return filled;
}

std::optional<FileHead> ReadRegularFile(int fd, std::size_t max_bytes) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  // A negative size cast to unsigned would become huge.
  const auto size = static_cast<std::uint64_t>(std::max<off_t>(status.st_size, 0));
  FileHead head;
  // With 10 bytes in the file and max_bytes 9, whole is false and 9 are read.
  head.whole = size <= max_bytes;
  head.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, max_bytes)));
  const std::optional<std::size_t> got = ReadAll(fd, std::as_writable_bytes(std::span(head.bytes)));
  if (!got) return std::nullopt;
  // Fewer when the file shrank since fstat.
  head.bytes.resize(*got);
  return head;
}

}  // namespace tessaline::util
