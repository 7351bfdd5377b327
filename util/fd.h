#ifndef TESSALINE_UTIL_FD_H_
#define TESSALINE_UTIL_FD_H_

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tessaline::util {

inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// Writes all of `bytes` to `fd`: after a short write it goes on with the rest,
// after an interrupted call it tries again, and when a non-blocking descriptor
// is full it waits until it can take more, so a line is never left half
// written while the reader is merely slow. Returns false on a real error (a
// closed pipe, a full disk, a descriptor that is not open), after which the
// rest of `bytes` is dropped.
bool WriteAll(int fd, std::string_view bytes);

// The most pieces WriteAllGathered takes at once.
inline constexpr std::size_t kMaxGatheredPieces = 8;

// Writes `pieces` one after another to `fd` as WriteAll writes one text, but
// in one system call when the descriptor takes them all at once: a line made
// of pieces reaches a reader whole, and the pieces need not be joined into a
// copy first. Allocates nothing. Returns false on a real error, as WriteAll
// does, and for more than kMaxGatheredPieces pieces (nothing written then).
bool WriteAllGathered(int fd, std::span<const std::string_view> pieces);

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
// owns nothing.
class ScopedFd {
 public:
  explicit ScopedFd(int fd) : fd_(fd) {}
  ~ScopedFd();
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;

  int get() const { return fd_; }

 private:
  int fd_;
};

// The start of a file, as ReadRegularFile read it.
struct FileHead {
  std::string bytes;
  bool whole = true;  // false: the file holds more than the bytes asked for
};

// At most the first `max_bytes` of the regular file at `path` (or of the
// regular file a symbolic link there leads to); nothing when it cannot be
// opened or read, or is anything but a regular file. A FIFO, a device or a
// link to one would block the caller, feed it for ever or read the user's
// input: the file is opened without waiting for a writer, and its type is
// checked on what was opened, so no one can swap it in between. Memory grows
// with what was read, not with `max_bytes`.
std::optional<FileHead> ReadRegularFile(const char* path, std::size_t max_bytes);

}  // namespace tessaline::util

#endif  // TESSALINE_UTIL_FD_H_
