// PrintTable when memory runs out: this test program replaces the global
// allocation functions with ones that can be told to fail, and fails the
// allocations of one PrintTable from the Nth on (memory gone for good) or
// only the Nth (a passing shortage), for every N until a run meets no failure.
// Each run must write the whole table, or nothing and report the failure:
// never half a table, never an exception or a signal.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "table/line_sink.h"
#include "table/quote_table.h"
#include "table/width/tab_width.h"
#include "table/width/text_width.h"

namespace {

enum class Failing { kNone, kFromNthOn, kOnlyNth };

// Set by the test around one PrintTable; nothing fails otherwise.
Failing failing = Failing::kNone;
long allocations_before_failure = 0;
long failures_injected = 0;

bool ShouldFail() {
  if (failing == Failing::kNone) return false;
  if (allocations_before_failure > 0) {
    --allocations_before_failure;
    return false;
  }
  if (failing == Failing::kOnlyNth) failing = Failing::kNone;
  ++failures_injected;
  return true;
}

void* Allocate(std::size_t size) noexcept {
  if (ShouldFail()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
  if (ShouldFail()) return nullptr;
  void* memory = nullptr;
  const auto align = static_cast<std::size_t>(alignment);
  return posix_memalign(&memory, align, size == 0 ? align : size) == 0 ? memory : nullptr;
}

void* AllocateOrThrow(void* memory) {
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(Allocate(size)); }
void* operator new[](std::size_t size) { return AllocateOrThrow(Allocate(size)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(AllocateAligned(size, alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(AllocateAligned(size, alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(memory);
}

namespace tessaline::table {
namespace {

using quote::GetLatestData;
using quote::QuoteList;

constexpr std::string_view kOutOfMemory = "out of memory while preparing the table";

// Records that take every path of preparing and drawing: texts kept as
// stored, cells with tabs and line feeds (prepared rows), escape sequences,
// tabs that only their expansion can measure, and non-ASCII texts longer than
// WidthCache keeps inline.
QuoteList Records() {
  QuoteList records;
  for (int i = 0; i < 12; ++i) {
    const std::string n = std::to_string(i);
    GetLatestData r;
    r.CurrencyCHName = i % 3 == 0 ? "美元" + n : std::string(70, 'x') + "欧元" + n + "\u00e9";
    r.CurrencyENName = i % 4 == 1 ? "US\tD" + n : "USD" + n;
    r.ForeignBuy = "711." + n;
    r.ForeignSell = i % 5 == 2 ? "714\n." + n : "714." + n;
    r.CashBuy = i % 6 == 3 ? "\x1b[31m705\x1b[0m" + n : "";
    // Tabs beside escape sequences are measured expanded, in a row that is
    // split again as it is drawn.
    r.CashSell = i % 5 == 2 ? "\x1b[1m\t7\x1b[0m" + n : "7" + n;
    r.PublishDate = "2025-01-02";
    r.PublishTime = "10:30:0" + n;
    records.push_back(std::move(r));
  }
  return records;
}

struct Outcome {
  std::optional<std::string_view> failure;
  bool injected = false;  // whether an allocation was made to fail
  bool threw = false;     // whether an exception left PrintTable
};

Outcome PrintFailing(const QuoteList& records, MemorySink& sink, Failing mode, long n) {
  sink.Clear();
  width::ApplyWidthSettings({});  // an empty WidthCache, so that texts are stored
  failures_injected = 0;
  allocations_before_failure = n;
  failing = mode;
  Outcome outcome;
  try {
    outcome.failure = PrintTable(records, sink);
  } catch (...) {
    outcome.threw = true;
  }
  failing = Failing::kNone;
  outcome.injected = failures_injected > 0;
  return outcome;
}

TEST(PrintTableMemoryTest, WholeTableOrNothingAndTheFailure) {
  width::SetTabColumnsForTesting(8);
  const QuoteList records = Records();
  MemorySink sink;
  sink.Reserve(1 << 20);  // so that the sink itself never allocates
  ASSERT_EQ(PrintTable(records, sink), std::nullopt);
  const std::string whole = sink.text();
  ASSERT_NE(whole.find("\u00e9"), std::string::npos);

  for (const Failing mode : {Failing::kFromNthOn, Failing::kOnlyNth}) {
    int reported = 0;
    int absorbed = 0;
    for (long n = 0;; ++n) {
      const Outcome run = PrintFailing(records, sink, mode, n);
      ASSERT_FALSE(run.threw) << "allocation " << n << " failed";
      if (run.failure) {
        ASSERT_EQ(*run.failure, kOutOfMemory) << n;
        ASSERT_EQ(sink.text(), "") << "allocation " << n << " failed after output began";
        ++reported;
      } else {
        ASSERT_EQ(sink.text(), whole) << "allocation " << n << " failed";
        if (!run.injected) break;
        ++absorbed;
      }
    }
    EXPECT_GT(reported, 0);
    // A width that finds no memory to be stored in WidthCache is measured
    // and used all the same.
    if (mode == Failing::kOnlyNth) {
      EXPECT_GT(absorbed, 0);
    }
  }
}

}  // namespace
}  // namespace tessaline::table
