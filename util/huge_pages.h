#ifndef TESSALINE_UTIL_HUGE_PAGES_H_
#define TESSALINE_UTIL_HUGE_PAGES_H_

#include <cstddef>
#include <memory>
#include <new>

namespace tessaline::util {

// Large blocks that are written once, such as an answer's records, cost more
// to fault in than to fill: the kernel zeroes and maps each 4 KiB page on its
// first touch. Backed by huge pages, a block takes one fault per 2 MiB.
inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// Asks the kernel to back the 2 MiB-aligned part of [data, data + size) with
// huge pages. Only advice: it changes nothing where the system has none.
void AdviseHugePages(void* data, std::size_t size);

// Whether a block of `bytes` is given huge pages by HugePageAllocator: from
// 2 MiB on, where the system has them (64-bit Linux).
bool WantsHugePages(std::size_t bytes);

// A block of at least `bytes` (WantsHugePages), aligned to and rounded up to
// whole huge pages, from operator new, with huge pages asked for; freed by
// FreeHugePageBlock with the same `bytes`. Throws std::bad_alloc.
void* AllocateHugePageBlock(std::size_t bytes);
void FreeHugePageBlock(void* block, std::size_t bytes) noexcept;

// The standard allocator, but a block of 2 MiB or more is made of whole huge
// pages (AllocateHugePageBlock): for the large arrays an answer fills once.
template <typename T>
struct HugePageAllocator {
  using value_type = T;

  HugePageAllocator() = default;
  template <typename U>
  HugePageAllocator(const HugePageAllocator<U>&) {}  // NOLINT: converting, as allocators are

  T* allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    if (!WantsHugePages(count * sizeof(T))) return std::allocator<T>().allocate(count);
    return static_cast<T*>(AllocateHugePageBlock(count * sizeof(T)));
  }
  void deallocate(T* block, std::size_t count) noexcept {
    if (!WantsHugePages(count * sizeof(T))) return std::allocator<T>().deallocate(block, count);
    FreeHugePageBlock(block, count * sizeof(T));
  }

  friend bool operator==(const HugePageAllocator&, const HugePageAllocator&) { return true; }
};

}  // namespace tessaline::util

#endif  // TESSALINE_UTIL_HUGE_PAGES_H_
