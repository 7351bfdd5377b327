#include "util/fd.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace tessaline::util {
namespace {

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

}  // namespace tessaline::util
