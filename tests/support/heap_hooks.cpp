/*
 * Replaces the global allocation functions with ones that measure memory use and can fail on a
 * plan. Each form of operator new ends in Allocate, which asks ShouldFail, takes a block, writes
 * the requested size into its header and counts it; each form of delete ends in Free, which reads
 * that size back. The counts and the plan are atomics shared by all threads, and AllocationFails
 * draws on the same plan for allocators outside operator new.
 */
#include "tests/support/heap_hooks.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace tessaline::testing {
namespace {

// Every block carries its size in a header in front of it, since not every
// delete is told the size; an over-aligned block's header is one alignment
// wide, so that what follows it keeps the alignment.
constexpr std::size_t kHeader = alignof(std::max_align_t);

// These count requested sizes, without the headers.
std::atomic<std::size_t> live_bytes{0};
std::atomic<std::size_t> peak_bytes{0};
std::atomic<std::size_t> allocated_bytes{0};

std::atomic<FailureMode> failure_mode{FailureMode::kNone};
std::atomic<long> allowed_before_failure{0};
std::atomic<long> failures{0};

// fetch_sub returns the value before the subtraction: with 2 allowed, calls see 2 and 1 and pass,
// and the third sees 0 and fails. Under kFromNthOn the counter keeps falling below zero, so later
// calls fail too.
bool ShouldFail() {
  if (failure_mode.load() == FailureMode::kNone) return false;
  if (allowed_before_failure.fetch_sub(1) > 0) return false;
  if (failure_mode.load() == FailureMode::kOnlyNth) failure_mode.store(FailureMode::kNone);
  failures.fetch_add(1);
  return true;
}

void Count(std::size_t size) {
  allocated_bytes.fetch_add(size);
  const std::size_t now = live_bytes.fetch_add(size) + size;
  std::size_t peak = peak_bytes.load();
  // A failed exchange reloads peak, so the loop ends once this total is stored or another thread
  // has recorded one at least as high.
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
  }
}

void* Allocate(std::size_t size, std::size_t alignment) noexcept {
  if (ShouldFail()) return nullptr;
  const std::size_t header = alignment > kHeader ? alignment : kHeader;
  void* block = nullptr;
  // The first test keeps header + size from wrapping round. posix_memalign is not among the
  // functions malloc_hooks.cpp replaces, so an operator new is not charged to the plan a second
  // time through malloc.
  if (size > SIZE_MAX - header || posix_memalign(&block, header, header + size) != 0) {
    return nullptr;
  }
  *static_cast<std::size_t*>(block) = size;
  Count(size);
  return static_cast<char*>(block) + header;
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
  void* memory = Allocate(size, alignment);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

// The alignment must match the one allocated with, since it locates the header: a block aligned to
// 64 has its size 64 bytes before the memory.
void Free(void* memory, std::size_t alignment) noexcept {
  if (memory == nullptr) return;
  const std::size_t header = alignment > kHeader ? alignment : kHeader;
  void* block = static_cast<char*>(memory) - header;
  live_bytes.fetch_sub(*static_cast<std::size_t*>(block));
  std::free(block);
}

}  // namespace

std::size_t LiveHeapBytes() { return live_bytes.load(); }

void ResetHeapCounts() {
  // With 300 bytes live, a reset followed by a new block of 100 gives a peak of 400 but 100
  // allocated.
  peak_bytes.store(live_bytes.load());
  allocated_bytes.store(0);
}

std::size_t HeapPeak() { return peak_bytes.load(); }
std::size_t HeapAllocated() { return allocated_bytes.load(); }

void FailAllocations(FailureMode mode, long allowed) {
  // The plan is switched off while its counters change and switched on last, so no allocation is
  // judged by a new mode with an old allowance.
  failure_mode.store(FailureMode::kNone);
  failures.store(0);
  allowed_before_failure.store(allowed);
  failure_mode.store(mode);
}

long FailedAllocations() { return failures.load(); }

bool AllocationFails() { return ShouldFail(); }

}  // namespace tessaline::testing

using tessaline::testing::Allocate;
using tessaline::testing::AllocateOrThrow;
using tessaline::testing::Free;

namespace {
// Being below kHeader, it selects the default header in both Allocate and Free.
constexpr std::size_t kPlain = 0;
std::size_t Align(std::align_val_t alignment) { return static_cast<std::size_t>(alignment); }
}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size, kPlain); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size, kPlain); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size, kPlain);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size, kPlain);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(size, Align(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(size, Align(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return Allocate(size, Align(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return Allocate(size, Align(alignment));
}
void operator delete(void* memory) noexcept { Free(memory, kPlain); }
void operator delete[](void* memory) noexcept { Free(memory, kPlain); }
// The size passed in is ignored, as the header holds it.
void operator delete(void* memory, std::size_t) noexcept { Free(memory, kPlain); }
void operator delete[](void* memory, std::size_t) noexcept { Free(memory, kPlain); }
// The nothrow forms of delete run when a constructor throws after a nothrow new.
void operator delete(void* memory, const std::nothrow_t&) noexcept { Free(memory, kPlain); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { Free(memory, kPlain); }
void operator delete(void* memory, std::align_val_t alignment) noexcept {
  Free(memory, Align(alignment));
}
void operator delete[](void* memory, std::align_val_t alignment) noexcept {
  Free(memory, Align(alignment));
}
void operator delete(void* memory, std::size_t, std::align_val_t alignment) noexcept {
  Free(memory, Align(alignment));
}
void operator delete[](void* memory, std::size_t, std::align_val_t alignment) noexcept {
  Free(memory, Align(alignment));
}
void operator delete(void* memory, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  Free(memory, Align(alignment));
}
void operator delete[](void* memory, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  Free(memory, Align(alignment));
}
