#include "util/byte_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "util/huge_pages.h"

namespace tessaline::util {
namespace {

#if defined(__linux__)
// Below this a mapping of its own is not worth its system calls; a mapped
// buffer starts here.
constexpr std::size_t kMinMappedCapacity = std::size_t{64} << 10;

// `value` rounded up to a multiple of `unit`, or `value` itself where that
// would not fit.
std::size_t RoundUp(std::size_t value, std::size_t unit) {
  const std::size_t rest = value % unit;
  if (rest == 0) return value;
  return value > std::numeric_limits<std::size_t>::max() - (unit - rest) ? value
                                                                         : value + (unit - rest);
}

std::size_t PageSize() {
  static const std::size_t page = [] {
    const long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<std::size_t>(size) : std::size_t{4096};
  }();
  return page;
}

// A new mapping of `length` bytes, or of `length` bytes holding the
// `old_length` bytes of the mapping at `old`, moved there by the kernel
// without copying them. Null when the memory cannot be had.
char* MapPages(char* old, std::size_t old_length, std::size_t length) {
  void* pages = old == nullptr ? mmap(nullptr, length, PROT_READ | PROT_WRITE,
                                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                               : mremap(old, old_length, length, MREMAP_MAYMOVE);
  if (pages == MAP_FAILED) return nullptr;
  AdviseHugePages(pages, length);
  return static_cast<char*>(pages);
}
#endif

}  // namespace

ByteBuffer::~ByteBuffer() { Release(); }

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : memory_(other.memory_),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    Release();
    memory_ = other.memory_;
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    mapped_ = std::exchange(other.mapped_, false);
  }
  return *this;
}

void ByteBuffer::Release() {
  if (data_ == nullptr) return;
#if defined(__linux__)
  if (mapped_) {
    (void)munmap(data_, capacity_);
  } else {
    ::operator delete(data_);
  }
#else
  ::operator delete(data_);
#endif
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
  mapped_ = false;
}

bool ByteBuffer::Resize(std::size_t capacity) {
  assert(capacity >= size_);
  // No object may be larger: pointer differences across it must fit.
  if (capacity > static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max())) return false;
#if defined(__linux__)
  if (memory_ == BufferMemory::kMapped) {
    // A heap block (never, as buffers start) would have to be copied.
    assert(data_ == nullptr || mapped_);
    capacity = std::max(capacity, kMinMappedCapacity);
    capacity = RoundUp(capacity, capacity >= kHugePageBytes ? kHugePageBytes : PageSize());
    char* pages = MapPages(data_, capacity_, capacity);
    if (pages == nullptr) return false;
    data_ = pages;
    capacity_ = capacity;
    mapped_ = true;
    return true;
  }
#endif
  char* block = static_cast<char*>(::operator new(capacity, std::nothrow));
  if (block == nullptr) return false;
  if (size_ > 0) std::memcpy(block, data_, size_);
  ::operator delete(data_);
  data_ = block;
  capacity_ = capacity;
  return true;
}

bool ByteBuffer::Reserve(std::size_t extra, std::size_t most) {
  if (extra <= capacity_ - size_) return true;
  if (extra > kNoMost - size_) return false;
  const std::size_t needed = size_ + extra;
  std::size_t grown = capacity_ > kNoMost / 2 ? needed : std::max(needed, 2 * capacity_);
  if (grown > most) grown = std::max(needed, most);
  return Resize(grown);
}

bool ByteBuffer::Append(std::string_view bytes) {
  if (!Reserve(bytes.size())) return false;
  if (!bytes.empty()) std::memcpy(data_ + size_, bytes.data(), bytes.size());
  size_ += bytes.size();
  return true;
}

bool ByteBuffer::Prepend(std::string_view bytes) {
  if (bytes.size() > capacity_ - size_) {
    if (bytes.size() > kNoMost - size_ || !Resize(size_ + bytes.size())) return false;
  }
  if (size_ > 0) std::memmove(data_ + bytes.size(), data_, size_);
  if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
  size_ += bytes.size();
  return true;
}

void ByteBuffer::Commit(std::size_t count) {
  assert(count <= capacity_ - size_);
  size_ += count;
}

}  // namespace tessaline::util
