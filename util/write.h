#ifndef TESSALINE_UTIL_WRITE_H_
#define TESSALINE_UTIL_WRITE_H_

#include <cstddef>
#include <span>
#include <string_view>

namespace tessaline::util {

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

}  // namespace tessaline::util

#endif  // TESSALINE_UTIL_WRITE_H_
