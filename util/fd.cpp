#include "util/fd.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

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

// A descriptor where output is lost: the null device, or a socket connected
// to nothing when there is no null device to open.
int OpenNowhere(const char* null_device) {
  {
    // Opened without waiting, in case something else (a FIFO) is found there.
    ScopedFd device = OpenOfType(AT_FDCWD, null_device, O_RDWR | O_NOCTTY | O_NONBLOCK, S_IFCHR);
    if (device.valid() &&
        ::fcntl(device.get(), F_SETFL, ::fcntl(device.get(), F_GETFL) & ~O_NONBLOCK) == 0) {
      return device.Release();
    }
  }
  // Only now, with the device closed, is its number the lowest free one
  // again, which the socket then takes.
  return ::socket(AF_UNIX, SOCK_DGRAM, 0);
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

bool OpenClosedStandardDescriptors(const char* null_device) {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // Every lower descriptor is open, so the lowest free one, which open and
    // socket hand out, is this one.
    const int opened = OpenNowhere(null_device);
    if (opened != fd) {
      if (opened >= 0) ::close(opened);
      return false;
    }
  }
  return true;
}

ScopedFd::~ScopedFd() {
  if (fd_ >= 0) ::close(fd_);
}

ScopedFd& ScopedFd::operator=(ScopedFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

int ScopedFd::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

ScopedFd OpenOfType(int directory, const char* name, int flags, mode_t type, struct stat* status) {
  ScopedFd fd(::openat(directory, name, flags));
  struct stat own {};
  if (status == nullptr) status = &own;
  if (!fd.valid() || ::fstat(fd.get(), status) != 0 || (status->st_mode & S_IFMT) != type) {
    return ScopedFd();
  }
  return fd;
}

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
