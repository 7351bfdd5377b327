#ifndef TESSALINE_UTIL_MEMORY_RESERVE_H_
#define TESSALINE_UTIL_MEMORY_RESERVE_H_

#include <cstddef>

namespace tessaline::util {

// Bytes set aside for the moment memory runs out: many times what throwing
// and catching a std::bad_alloc needs, and about what the C++ runtime sets
// aside for its own exceptions as the program loads.
inline constexpr std::size_t kMemoryReserveBytes = 64 * 1024;

// Sets aside kMemoryReserveBytes from the heap and installs a new-handler
// that gives them back and throws std::bad_alloc, so that the first shortage
// of the process can always be thrown: an exception object takes memory, and
// where the runtime finds none (nor any in the reserve it could not make
// when the process was that short as it loaded), it ends the process by
// SIGABRT instead. Returns false, having installed nothing, when the bytes
// cannot be had: nothing that may throw std::bad_alloc should run then.
//
// Call it once, first thing in the process. Allocates nothing else and never
// throws. A shortage after the first is thrown in the runtime's own reserve,
// which it had whenever this one could be had: it asks for less, earlier.
bool ReserveMemoryForShortage() noexcept;

}  // namespace tessaline::util

#endif  // TESSALINE_UTIL_MEMORY_RESERVE_H_
