// Cost of PrintTable into memory: time per record and per output byte, and the
// peak heap the table needs beyond its (pre-sized) output buffer.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "quote/records.h"
#include "table/line_sink.h"
#include "table/quote_table.h"
#include "table/width/testing/width_testing.h"
#include "table/width/text_width.h"
#include "tests/support/heap_hooks.h"
#include "tests/support/record_texts.h"
#include "tests/support/table_support.h"

namespace {

using tessaline::quote::GetLatestData;
using tessaline::quote::QuoteList;

constexpr const char* kChineseNames[] = {"美元",   "欧元",       "日元",           "港币",
                                         "英镑",   "澳大利亚元", "新西兰元",       "瑞士法郎",
                                         "泰国铢", "俄罗斯卢布", "马来西亚林吉特", "新台币"};
constexpr const char* kCodes[] = {"USD", "EUR", "JPY", "HKD", "GBP", "AUD",
                                  "NZD", "CHF", "THB", "RUB", "MYR", "TWD"};
constexpr std::size_t kCurrencyCount = sizeof kCodes / sizeof kCodes[0];

std::string Price(std::size_t seed) {
  return std::to_string(100 + seed % 800) + "." + std::to_string(10 + seed % 89);
}

// One record in ten carries a Chinese currency name; the others an ASCII one.
// Prices differ from record to record, as in a long price history.
// The records view texts kept in `texts`.
QuoteList MakeRecords(std::size_t count, tessaline::testing::RecordTexts& texts) {
  QuoteList records;
  records.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t currency = i % kCurrencyCount;
    GetLatestData r;
    r.CurrencyType = texts.Keep(std::to_string(currency));
    r.CurrencyCHName = i % 10 == 0 ? std::string_view(kChineseNames[currency])
                                   : texts.Keep("Currency " + std::to_string(currency));
    r.CurrencyENName = kCodes[currency];
    r.Reference = texts.Keep(Price(i));
    r.ForeignBuy = texts.Keep(Price(i * 7));
    r.ForeignSell = texts.Keep(Price(i * 7 + 3));
    r.CashBuy = i % 5 == 4 ? "" : texts.Keep(Price(i * 11));
    r.CashSell = i % 5 == 4 ? "" : texts.Keep(Price(i * 11 + 5));
    r.PublishDate = "2025-11-04";
    r.PublishTime = texts.Keep("10:" + std::to_string(10 + i % 50) + ":00");
    records.push_back(r);
  }
  return records;
}

void BM_PrintTable(benchmark::State& state) {
  tessaline::testing::RecordTexts texts;
  const QuoteList records = MakeRecords(static_cast<std::size_t>(state.range(0)), texts);
  tessaline::testing::MemorySink sink;
  if (!tessaline::table::PrintTable(records, sink)) {  // sizes the output buffer once
    state.SkipWithError("out of memory");
    return;
  }
  const std::size_t output_bytes = sink.text().size();
  std::size_t table_peak = 0;
  for (auto _ : state) {
    sink.Clear();
    const std::size_t before = tessaline::testing::LiveHeapBytes();
    tessaline::testing::ResetHeapCounts();
    benchmark::DoNotOptimize(tessaline::table::PrintTable(records, sink).ok());
    table_peak = tessaline::testing::HeapPeak() - before;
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

// Counts what it is given and keeps nothing.
class CountingSink final : public tessaline::table::LineSink {
 public:
  bool Write(std::string_view line) override {
    bytes_ += line.size();
    return true;
  }
  std::size_t bytes() const { return bytes_; }

 private:
  std::size_t bytes_ = 0;
};

constexpr std::size_t kMiB = 1024 * 1024;

// state.range(0) records, each of their ten texts state.range(1) bytes long
// ("x" repeated; 0: every text empty), drawn into a sink that keeps nothing:
// the table's own peak heap per record, beyond the records themselves.
void BM_PrintTableRecordMemory(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const std::string text(static_cast<std::size_t>(state.range(1)), 'x');
  const QuoteList records(
      count, GetLatestData{text, text, text, text, text, text, text, text, text, text});
  std::size_t record_bytes = 0;
  for (const GetLatestData& r : records) {
    record_bytes += r.CurrencyType.size() + r.CurrencyCHName.size() + r.CurrencyENName.size() +
                    r.Reference.size() + r.ForeignBuy.size() + r.ForeignSell.size() +
                    r.CashBuy.size() + r.CashSell.size() + r.PublishDate.size() +
                    r.PublishTime.size();
  }
  std::size_t table_peak = 0;
  for (auto _ : state) {
    CountingSink sink;
    const std::size_t before = tessaline::testing::LiveHeapBytes();
    tessaline::testing::ResetHeapCounts();
    if (!tessaline::table::PrintTable(records, sink)) state.SkipWithError("refused");
    table_peak = tessaline::testing::HeapPeak() - before;
  }
  state.counters["text_bytes"] = static_cast<double>(record_bytes);
  state.counters["peak_heap_bytes"] = static_cast<double>(table_peak);
  state.counters["peak_per_record"] = static_cast<double>(table_peak) / static_cast<double>(count);
}
BENCHMARK(BM_PrintTableRecordMemory)
    ->Args({100'000, 0})
    ->Args({100'000, 67})  // ten texts of 67 bytes: 64 MiB in all
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

std::string Repeated(std::string_view piece, std::size_t bytes) {
  std::string text;
  text.reserve(bytes);
  while (text.size() + piece.size() <= bytes) text += piece;
  return text;
}

// Hostile cells of about `bytes` bytes, each built to make one step slow or costly.
std::string AsciiCell(std::size_t bytes) { return std::string(bytes, 'x'); }
std::string HanCell(std::size_t bytes) { return Repeated("美", bytes); }
std::string OscCell(std::size_t bytes) { return Repeated("\x1b]", bytes); }
std::string CsiParameterCell(std::size_t bytes) { return "\x1b[" + std::string(bytes, '0'); }
std::string CsiCell(std::size_t bytes) { return Repeated("\x1b[0;1", bytes); }
std::string LineFeedCell(std::size_t bytes) { return std::string(bytes, '\n'); }
std::string TabCell(std::size_t bytes) { return std::string(bytes, '\t'); }
// ESC [ m takes no column, but beside tabs it asks for the width of the
// expanded text: it must cost no copy of the line.
std::string EscapedTabCell(std::size_t bytes) { return "\x1b[m" + std::string(bytes, '\t'); }
// The slowest table still drawn: a line of the whole table for every two bytes.
std::string OneCharacterLinesCell(std::size_t bytes) { return Repeated("1\n", bytes); }

// One record whose currency name is the hostile cell of state.range(0) MiB,
// drawn with a tab width of state.range(1) into a sink that keeps nothing:
// time and peak heap of the whole table, beyond the records themselves. A
// table refused for its size counts as drawn, with no output.
void BM_PrintTableHostileCell(benchmark::State& state, std::string (*make)(std::size_t)) {
  tessaline::testing::RecordTexts texts;
  QuoteList records = MakeRecords(1, texts);
  records[0].CurrencyCHName = texts.Keep(make(static_cast<std::size_t>(state.range(0)) * kMiB));
  std::size_t table_peak = 0;
  std::size_t output_bytes = 0;
  bool refused = false;
  for (auto _ : state) {
    CountingSink sink;
    tessaline::width::SetTabColumnsForTesting(static_cast<int>(state.range(1)));
    tessaline::width::ApplyWidthSettings({});  // measured, not found
    const std::size_t before = tessaline::testing::LiveHeapBytes();
    tessaline::testing::ResetHeapCounts();
    const tessaline::util::Result<void> printed = tessaline::table::PrintTable(records, sink);
    table_peak = tessaline::testing::HeapPeak() - before;
    output_bytes = sink.bytes();
    refused = !printed.ok();
    if (refused && printed.error().text().find("memory") != std::string_view::npos) {
      state.SkipWithError("out of memory");
    }
  }
  state.counters["cell_bytes"] = static_cast<double>(records[0].CurrencyCHName.size());
  state.counters["output_bytes"] = static_cast<double>(output_bytes);
  state.counters["peak_heap_bytes"] = static_cast<double>(table_peak);
  state.counters["refused"] = refused ? 1 : 0;
}

#define HOSTILE_CELL(name, maker, mib, tab_columns)        \
  BENCHMARK_CAPTURE(BM_PrintTableHostileCell, name, maker) \
      ->Args({mib, tab_columns})                           \
      ->Iterations(1)                                      \
      ->Unit(benchmark::kMillisecond)

HOSTILE_CELL(ascii, AsciiCell, 64, 8);
HOSTILE_CELL(han, HanCell, 64, 8);
HOSTILE_CELL(osc_without_end, OscCell, 64, 8);
HOSTILE_CELL(csi_parameters, CsiParameterCell, 64, 8);
HOSTILE_CELL(csi_without_end, CsiCell, 64, 8);
HOSTILE_CELL(line_feeds, LineFeedCell, 32, 8);
HOSTILE_CELL(one_character_lines, OneCharacterLinesCell, 4, 8);
HOSTILE_CELL(tabs, TabCell, 8, 8);
HOSTILE_CELL(escaped_tabs, EscapedTabCell, 8, 8);
// 32 MiB of tabs make a table over 1 GiB at either width, refused.
HOSTILE_CELL(tabs, TabCell, 32, 8);
HOSTILE_CELL(tabs, TabCell, 32, 32);

}  // namespace

int main(int argc, char** argv) {
  tessaline::width::InitializeWidth();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
