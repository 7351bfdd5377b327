#ifndef TESSALINE_UTIL_MEMORY_RESERVE_H_
#define TESSALINE_UTIL_MEMORY_RESERVE_H_

#include <cstddef>

namespace tessaline::util {

// Bytes set aside for the moment memory runs out: many times what throwing
// and catching a std::bad_alloc needs, and about what the C++ runtime sets
// aside for its own exceptions as the program loads.
inline constexpr std::size_t kMemoryReserveBytes = 64 * 1024;

// Sets aside kMemoryReserveBytes from the heap and installs a new-handler
// that gives them back and then throws std::bad_alloc. Throwing takes memory
// for the exception object: the C++ runtime takes it from the heap, or else
// from a reserve of its own that it sets aside as the program loads. A
// process already that short of memory as it loaded has no such reserve, and
// a shortage would end it by SIGABRT ("terminate called without an active
// exception") instead of being thrown; with this reserve the first shortage
// can always be thrown. Returns false, installing nothing, when the bytes
// cannot be had: nothing that may throw std::bad_alloc should run then.
//
// Call it once, before anything allocates. Allocates nothing else and never
// throws. A later shortage is thrown in the runtime's own reserve, which the
// runtime had whenever this one could be had: it asked for less, earlier.
bool ReserveMemoryForShortage() noexcept;

}  // namespace tessaline::util

#endif  // TESSALINE_UTIL_MEMORY_RESERVE_H_
