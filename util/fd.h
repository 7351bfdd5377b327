#ifndef TESSALINE_UTIL_FD_H_
#define TESSALINE_UTIL_FD_H_

#include <sys/stat.h>
#include <sys/types.h>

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

#endif  // TESSALINE_UTIL_FD_H_
