#include "util/memory_reserve.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <new>

#include "tests/support/test_support.h"

namespace tessaline::util {
namespace {

// 64 MiB: more than the room the tests leave.
constexpr std::size_t kBeyondRoom = std::size_t{64} << 20;

// Where allocations are kept, so that none of them is left out as unused.
void* volatile kept = nullptr;

// Whether `new` of kBeyondRoom bytes throws std::bad_alloc.
bool NewThrowsBadAlloc() {
  try {
    kept = new char[kBeyondRoom];
  } catch (const std::bad_alloc&) {
    return true;
  }
  return false;
}

// Every shortage is thrown, the first with the reserve given back and the
// later ones without one; a handler that went on after giving the reserve
// back would make operator new try again for ever (the child's alarm).
TEST(MemoryReserveTest, EveryShortageIsThrown) {
  const int status = testing::InChild([] {
    if (!ReserveMemoryForShortage()) return 1;
    if (std::get_new_handler() == nullptr) return 2;
    if (!testing::LimitAddressSpace(std::size_t{1} << 20)) return testing::kNoAddressSpaceLimit;
    for (int shortage = 0; shortage < 3; ++shortage) {
      if (!NewThrowsBadAlloc()) return 3 + shortage;
    }
    return 0;
  });
  if (status == testing::kNoAddressSpaceLimit)
    GTEST_SKIP() << "no ceiling on address space holds here";
  EXPECT_EQ(status, 0);
}

// With the heap used up, there is no reserve to be had: false, and nothing
// installed, so the caller ends the run before anything may throw.
TEST(MemoryReserveTest, NoReserveWhereTheHeapIsUsedUp) {
  const int status = testing::InChild([] {
    if (!testing::LimitAddressSpace(std::size_t{1} << 20)) return testing::kNoAddressSpaceLimit;
    do {
      kept = std::malloc(1024);
    } while (kept != nullptr);
    if (ReserveMemoryForShortage()) return 1;
    return std::get_new_handler() == nullptr ? 0 : 2;
  });
  if (status == testing::kNoAddressSpaceLimit)
    GTEST_SKIP() << "no ceiling on address space holds here";
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace tessaline::util
