#include "util/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace tessaline::util {
namespace {

// The size of a huge page where there are any (x86-64; ARM with large
// physical addresses).
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
// Below this a block has at most one aligned huge page inside it.
constexpr std::size_t kMinAdvisedBytes = std::size_t{4} << 20;

}  // namespace

void AdviseHugePages(void* data, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (size < kMinAdvisedBytes) return;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (start + size) & ~(kHugePage - 1);
  if (end > first) (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace tessaline::util
