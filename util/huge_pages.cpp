#include "util/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace tessaline::util {
namespace {

// Huge pages are asked for where they are common: 64-bit Linux. Elsewhere a
// block rounded up to 2 MiB would only take more address space.
#if defined(__linux__) && defined(MADV_HUGEPAGE)
constexpr bool kHasHugePages = sizeof(void*) == 8;
#else
constexpr bool kHasHugePages = false;
#endif

constexpr std::uintptr_t kPage = kHugePageBytes;

std::size_t WholeHugePages(std::size_t bytes) {
  if (bytes > static_cast<std::size_t>(-1) - (kHugePageBytes - 1)) throw std::bad_alloc();
  return (bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
}

}  // namespace

void AdviseHugePages(void* data, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (!kHasHugePages) return;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t end = (start + size) & ~(kPage - 1);
  if (end > first) (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

bool WantsHugePages(std::size_t bytes) { return kHasHugePages && bytes >= kHugePageBytes; }

void* AllocateHugePageBlock(std::size_t bytes) {
  const std::size_t whole = WholeHugePages(bytes);
  void* block = ::operator new (whole, std::align_val_t{kHugePageBytes});
  AdviseHugePages(block, whole);
  return block;
}

// The unsized form: a compiler without sized deallocation (clang's default)
// declares no other.
void FreeHugePageBlock(void* block, std::size_t) noexcept {
  ::operator delete (block, std::align_val_t{kHugePageBytes});
}

}  // namespace tessaline::util
