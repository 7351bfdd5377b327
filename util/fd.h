#ifndef TESSALINE_UTIL_FD_H_
#define TESSALINE_UTIL_FD_H_

#include <sys/stat.h>
#include <sys/types.h>

namespace tessaline::util {

inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// Where a standard descriptor that was closed is opened.
inline constexpr const char kNullDevice[] = "/dev/null";

// Opens `null_device` on each of descriptors 0, 1 and 2 that is closed, so
// that no descriptor the process opens later (a socket, a file) becomes its
// standard input, output or error and receives what is meant for them. What
// is written to such a descriptor is lost. When `null_device` cannot be
// opened or is no character device (a FIFO in its place would block the
// writer once full), a socket connected to nothing takes the place instead:
// every write to it fails at once. Returns false when a descriptor stays
// closed (the process has no descriptor left to give).
bool OpenClosedStandardDescriptors(const char* null_device = kNullDevice);

// Owns a descriptor and closes it when it goes out of scope; a negative one
// owns nothing. Moving hands the descriptor over; assigning closes the one
// held before.
class ScopedFd {
 public:
  ScopedFd() = default;
  explicit ScopedFd(int fd) : fd_(fd) {}
  ~ScopedFd();
  ScopedFd(ScopedFd&& other) noexcept : fd_(other.Release()) {}
  ScopedFd& operator=(ScopedFd&& other) noexcept;
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int Release();

 private:
  int fd_ = -1;
};

// Opens `name` with `flags`, relative to the directory open as `directory`
// (AT_FDCWD: the working directory; ignored when `name` is absolute), and
// keeps it only when what was opened is of `type` (S_IFREG, S_IFCHR, ...).
// The type is asked of the open descriptor, so nothing can be swapped in
// between; `status`, when given, receives the answer. Adds no flag: a caller
// that must not wait for a FIFO's writer or a device passes O_NONBLOCK.
// Owns nothing when the name cannot be opened or is of another type.
ScopedFd OpenOfType(int directory, const char* name, int flags, mode_t type,
                    struct stat* status = nullptr);

}  // namespace tessaline::util

#endif  // TESSALINE_UTIL_FD_H_
