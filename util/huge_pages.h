#ifndef TESSALINE_UTIL_HUGE_PAGES_H_
#define TESSALINE_UTIL_HUGE_PAGES_H_

#include <cstddef>
#include <memory>

namespace tessaline::util {

// Asks the kernel to back the 2 MiB-aligned part of [data, data + size) with
// huge pages: a large block first written there then takes one page fault
// per 2 MiB instead of one per 4 KiB, which for a block of tens of megabytes
// is most of what filling it costs. Only advice, given for blocks of 4 MiB
// or more; it changes nothing where the system has no such advice.
void AdviseHugePages(void* data, std::size_t size);

// The standard allocator, advising huge pages for every block it hands out
// (AdviseHugePages): for the large arrays an answer fills once, such as its
// records.
template <typename T>
struct HugePageAllocator {
  using value_type = T;

  HugePageAllocator() = default;
  template <typename U>
  HugePageAllocator(const HugePageAllocator<U>&) {}  // NOLINT: converting, as allocators are

  T* allocate(std::size_t count) {
    T* block = std::allocator<T>().allocate(count);
    AdviseHugePages(block, count * sizeof(T));
    return block;
  }
  void deallocate(T* block, std::size_t count) { std::allocator<T>().deallocate(block, count); }

  friend bool operator==(const HugePageAllocator&, const HugePageAllocator&) { return true; }
};

}  // namespace tessaline::util

#endif  // TESSALINE_UTIL_HUGE_PAGES_H_
