// The C library's malloc, calloc, realloc and free, replaced for the test
// programs that link the tessaline_malloc_hooks object library: each
// allocation is counted under heap_hooks' plan and fails where the plan says
// (heap_hooks.h), so that the allocations of C libraries (OpenSSL, libcurl,
// the C library's own) fail one at a time like those of operator new. The C
// library's own functions do the work; it lets a program replace them.

#include <cerrno>
#include <cstddef>

#include "tests/support/heap_hooks.h"

extern "C" {

// The C library's own functions, under the names it exports them by.
void* __libc_malloc(std::size_t size);                     // NOLINT(bugprone-reserved-identifier)
void* __libc_calloc(std::size_t count, std::size_t size);  // NOLINT(bugprone-reserved-identifier)
void* __libc_realloc(void* block, std::size_t size);       // NOLINT(bugprone-reserved-identifier)
void __libc_free(void* block);                             // NOLINT(bugprone-reserved-identifier)

void* malloc(std::size_t size) {
  if (tessaline::testing::AllocationFails()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
  if (tessaline::testing::AllocationFails()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size) {
  // A release (size 0) or a first allocation is no growth that can fail
  // differently from malloc; both count alike.
  if (size != 0 && tessaline::testing::AllocationFails()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_realloc(block, size);
}

void free(void* block) { __libc_free(block); }

}  // extern "C"
