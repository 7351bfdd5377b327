#include "util/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "util/fd.h"

namespace tessaline::util {

std::optional<std::size_t> ReadAll(int fd, std::span<std::byte> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    const ssize_t got = ::read(fd, out.data() + filled, out.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return filled;
}

std::optional<FileHead> ReadRegularFileAt(int directory, const char* name, std::size_t max_bytes) {
  struct stat status {};
  const ScopedFd fd =
      OpenOfType(directory, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, S_IFREG, &status);
  if (!fd.valid()) return std::nullopt;
  // One byte more than asked for tells whether the file goes on. The size the
  // file had when opened is only a first guess: it may grow while read.
  const std::size_t wanted = max_bytes < SIZE_MAX ? max_bytes + 1 : max_bytes;
  const auto size_then = static_cast<std::uint64_t>(std::max<off_t>(status.st_size, 0));
  std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(wanted, size_then + 1)), '\0');
  std::size_t filled = 0;
  while (filled < wanted) {
    if (filled == bytes.size())
      bytes.resize(std::min(wanted, std::max<std::size_t>(64, 2 * filled)));
    const std::optional<std::size_t> got =
        ReadAll(fd.get(), std::as_writable_bytes(std::span(bytes).subspan(filled)));
    if (!got) return std::nullopt;
    filled += *got;
    if (filled < bytes.size()) break;  // the file ended
  }
  FileHead head;
  head.whole = filled <= max_bytes;
  bytes.resize(std::min(filled, max_bytes));
  head.bytes = std::move(bytes);
  return head;
}

}  // namespace tessaline::util
