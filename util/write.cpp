#include "util/write.h"

#include <poll.h>
#include <sys/uio.h>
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

bool WriteAllGathered(int fd, std::span<const std::string_view> pieces) {
  if (pieces.size() > kMaxGatheredPieces) return false;
  iovec vectors[kMaxGatheredPieces];
  int count = 0;
  for (const std::string_view piece : pieces) {
    if (piece.empty()) continue;
    // writev never writes through this pointer.
    vectors[count++] = {const_cast<char*>(piece.data()), piece.size()};
  }
  iovec* next = vectors;
  while (count > 0) {
    const ssize_t written = ::writev(fd, next, count);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (AwaitWritable(fd)) continue;
    }
    // As in WriteAll: an error, or nothing taken, ends the write.
    if (written <= 0) return false;
    // Drop what went out: the whole pieces, then the start of the next one.
    auto left = static_cast<std::size_t>(written);
    while (count > 0 && left >= next->iov_len) {
      left -= next->iov_len;
      ++next;
      --count;
    }
    if (count > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + left;
      next->iov_len -= left;
    }
  }
  return true;
}

}  // namespace tessaline::util
