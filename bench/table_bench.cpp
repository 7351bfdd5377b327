// Cost of PrintTable into memory: time per record and per output byte, and the
// peak heap the table needs beyond its (pre-sized) output buffer.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "quote/records.h"
#include "table/line_sink.h"
#include "table/quote_table.h"
#include "table/width/text_width.h"

namespace {

// Live and peak heap bytes, counted by the replaced global operator new/delete
// below. The size is kept in a header in front of each block, since not every
// delete is told the size.
std::atomic<std::size_t> live_bytes{0};
std::atomic<std::size_t> peak_bytes{0};
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* CountedAlloc(std::size_t size) {
  void* block = std::malloc(size + kHeader);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  const std::size_t now = live_bytes.fetch_add(size) + size;
  std::size_t peak = peak_bytes.load();
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
  }
  return static_cast<char*>(block) + kHeader;
}

void CountedFree(void* pointer) noexcept {
  if (pointer == nullptr) return;
  void* block = static_cast<char*>(pointer) - kHeader;
  live_bytes.fetch_sub(*static_cast<std::size_t*>(block));
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return CountedAlloc(size); }
void* operator new[](std::size_t size) { return CountedAlloc(size); }
void operator delete(void* pointer) noexcept { CountedFree(pointer); }
void operator delete[](void* pointer) noexcept { CountedFree(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { CountedFree(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { CountedFree(pointer); }

namespace {

using tessaline::quote::GetLatestData;
using tessaline::quote::QuoteList;

constexpr const char* kChineseNames[] = {"美元",     "欧元",       "日元",       "港币",
                                         "英镑",     "澳大利亚元", "新西兰元",   "瑞士法郎",
                                         "泰国铢",   "俄罗斯卢布", "马来西亚林吉特", "新台币"};
constexpr const char* kCodes[] = {"USD", "EUR", "JPY", "HKD", "GBP", "AUD",
                                  "NZD", "CHF", "THB", "RUB", "MYR", "TWD"};
constexpr std::size_t kCurrencyCount = sizeof kCodes / sizeof kCodes[0];

std::string Price(std::size_t seed) {
  return std::to_string(100 + seed % 800) + "." + std::to_string(10 + seed % 89);
}

// One record in ten carries a Chinese currency name; the others an ASCII one.
// Prices differ from record to record, as in a long price history.
QuoteList MakeRecords(std::size_t count) {
  QuoteList records;
  records.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t currency = i % kCurrencyCount;
    GetLatestData r;
    r.CurrencyType = std::to_string(currency);
    r.CurrencyCHName = i % 10 == 0 ? kChineseNames[currency] : "Currency " + std::to_string(currency);
    r.CurrencyENName = kCodes[currency];
    r.Reference = Price(i);
    r.ForeignBuy = Price(i * 7);
    r.ForeignSell = Price(i * 7 + 3);
    r.CashBuy = i % 5 == 4 ? "" : Price(i * 11);
    r.CashSell = i % 5 == 4 ? "" : Price(i * 11 + 5);
    r.PublishDate = "2025-11-04";
    r.PublishTime = "10:" + std::to_string(10 + i % 50) + ":00";
    records.push_back(std::move(r));
  }
  return records;
}

void BM_PrintTable(benchmark::State& state) {
  const QuoteList records = MakeRecords(static_cast<std::size_t>(state.range(0)));
  tessaline::table::MemorySink sink;
  tessaline::table::PrintTable(records, sink);  // sizes the output buffer once
  const std::size_t output_bytes = sink.text().size();
  std::size_t table_peak = 0;
  for (auto _ : state) {
    sink.Clear();
    const std::size_t before = live_bytes.load();
    peak_bytes.store(before);
    tessaline::table::PrintTable(records, sink);
    table_peak = peak_bytes.load() - before;
    benchmark::DoNotOptimize(sink.text().data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(output_bytes));
  state.counters["output_bytes"] = static_cast<double>(output_bytes);
  state.counters["peak_heap_bytes"] = static_cast<double>(table_peak);
  // The output buffer itself is one more output size on top of the table's peak.
  state.counters["peak_per_output"] =
      static_cast<double>(table_peak + output_bytes) / static_cast<double>(output_bytes);
}
BENCHMARK(BM_PrintTable)->Arg(30)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  tessaline::width::InitializeWidth();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
