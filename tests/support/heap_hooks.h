#ifndef TESSALINE_TESTS_SUPPORT_HEAP_HOOKS_H_
#define TESSALINE_TESTS_SUPPORT_HEAP_HOOKS_H_

// A test or benchmark program that links the tessaline_heap_hooks object
// library has the global allocation functions (every form of operator new and
// delete) replaced by ones that count the bytes they hand out and can be told
// to fail. Untold, they behave as the standard ones. Safe to use from several
// threads, though a failure plan is meant for one.

#include <cstddef>

namespace tessaline::testing {

// Bytes handed out by operator new and not yet given back.
std::size_t LiveHeapBytes();

// Starts a new measurement from the bytes live now.
void ResetHeapCounts();

// Since the last ResetHeapCounts: the most bytes live at once, and the bytes
// handed out in all.
std::size_t HeapPeak();
std::size_t HeapAllocated();

enum class FailureMode {
  kNone,       // nothing fails
  kFromNthOn,  // memory gone for good
  kOnlyNth,    // a passing shortage
};

// After `allowed` more allocations succeed, the next one fails (std::bad_alloc,
// or null from the nothrow forms), and with kFromNthOn every one after it,
// until the next call. FailAllocations(FailureMode::kNone, 0) ends the plan.
void FailAllocations(FailureMode mode, long allowed);

// The allocations failed on purpose since the last FailAllocations.
long FailedAllocations();

// For an allocator of a C library that the test program routes here (such as
// OpenSSL's, through CRYPTO_set_mem_functions): counts one allocation under
// the plan, as an operator new is counted, and says whether it must fail.
bool AllocationFails();

}  // namespace tessaline::testing

#endif  // TESSALINE_TESTS_SUPPORT_HEAP_HOOKS_H_
