#ifndef TESSALINE_UTIL_BYTE_BUFFER_H_
#define TESSALINE_UTIL_BYTE_BUFFER_H_

#include <cstddef>
#include <span>
#include <string_view>

namespace tessaline::util {

// Where a ByteBuffer keeps its bytes.
enum class BufferMemory {
  // Pages mapped for the buffer alone. Where the system can move pages
  // (Linux's mremap), growing moves them rather than the bytes on them, so a
  // buffer filled piece by piece is written once and each of its pages
  // touched once; from 2 MiB on the kernel is asked for huge pages, which
  // take one fault where small ones take 512. Elsewhere the same as kHeap.
  kMapped,
  // operator new: growing copies the bytes. For small buffers, and for tests
  // that count the heap.
  kHeap,
};

// A contiguous run of bytes that grows at its end, for a text of unknown
// final size such as an answer's body. Growing reports memory running out
// rather than throwing, and leaves the buffer as it was then. Moving keeps
// the bytes where they are, so views into them stay valid; copying is not
// allowed. A buffer that was moved from is empty and may be used again.
class ByteBuffer {
 public:
  explicit ByteBuffer(BufferMemory memory = BufferMemory::kMapped) : memory_(memory) {}
  ~ByteBuffer();
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  char* data() { return data_; }
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {data_, size_}; }
  BufferMemory memory() const { return memory_; }

  // Makes room for at least `extra` bytes after the last, growing by at
  // least half the capacity at a time so that filling a buffer piece by
  // piece grows it a few times only; but never beyond `most` bytes in all
  // while that is room enough. False, with the buffer unchanged, when the
  // memory cannot be had.
  [[nodiscard]] bool Reserve(std::size_t extra, std::size_t most = kNoMost);
  // Appends `bytes`; false, with the buffer unchanged, when the room cannot
  // be had.
  [[nodiscard]] bool Append(std::string_view bytes);
  // Inserts `bytes` before the first byte, growing only by what is missing;
  // false, with the buffer unchanged, when the room cannot be had.
  [[nodiscard]] bool Prepend(std::string_view bytes);

  // The room after the last byte, to be written in place; Commit then adds
  // `count` of its bytes (count <= spare().size()) to the buffer.
  std::span<char> spare() { return {data_ + size_, capacity_ - size_}; }
  void Commit(std::size_t count);

  // Forgets the bytes and keeps the room.
  void Clear() { size_ = 0; }

 private:
  static constexpr std::size_t kNoMost = ~std::size_t{0};

  // Gives the buffer a capacity of exactly `capacity` (>= size()).
  bool Resize(std::size_t capacity);
  void Release();

  BufferMemory memory_;
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  bool mapped_ = false;  // whether data_ is a mapping of its own
};

}  // namespace tessaline::util

#endif  // TESSALINE_UTIL_BYTE_BUFFER_H_
