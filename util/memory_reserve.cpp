#include "util/memory_reserve.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace tessaline::util {
namespace {

std::atomic<void*> reserve{nullptr};

// Called by operator new when malloc refused it. The reserve goes back to
// malloc, where the runtime looks first for an exception object's memory.
[[noreturn]] void ReleaseReserveAndThrow() {
  std::free(reserve.exchange(nullptr));
  throw std::bad_alloc();
}

}  // namespace

bool ReserveMemoryForShortage() noexcept {
  if (reserve.load() == nullptr) reserve.store(std::malloc(kMemoryReserveBytes));
  if (reserve.load() == nullptr) return false;
  std::set_new_handler(ReleaseReserveAndThrow);
  return true;
}

}  // namespace tessaline::util
