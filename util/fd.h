#ifndef TESSALINE_UTIL_FD_H_
#define TESSALINE_UTIL_FD_H_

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

}  // namespace tessaline::util

#endif  // TESSALINE_UTIL_FD_H_
