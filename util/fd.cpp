#include "util/fd.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace tessaline::util {
namespace {

// Blocks until `fd` can take more bytes; false when waiting fails.
bool AwaitWritable(int fd) {
  pollfd wanted{fd, POLLOUT, 0};
  for (;;) {
    const int ready = ::poll(&wanted, 1, -1);
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (AwaitWritable(fd)) continue;
    }
    // An error, or a write that took nothing although it was offered bytes:
    // retrying could loop for ever.
    return false;
  }
  return true;
}

}  // namespace tessaline::util
