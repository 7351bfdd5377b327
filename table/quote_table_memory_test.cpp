// PrintTable when memory runs out: this test program has the global
// allocation functions that can be told to fail (heap_hooks), and fails the
// allocations of one PrintTable from the Nth on (memory gone for good) or
// only the Nth (a passing shortage), for every N until a run meets no failure.
// Each run must write the whole table, or nothing and report the failure:
// never half a table, never an exception or a signal.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "table/line_sink.h"
#include "table/quote_table.h"
#include "table/table.h"
#include "table/width/testing/width_testing.h"
#include "table/width/text_width.h"
#include "tests/support/heap_hooks.h"
#include "tests/support/record_texts.h"
#include "tests/support/table_support.h"

namespace tessaline::table {
namespace {

using quote::GetLatestData;
using quote::QuoteList;
using testing::FailureMode;
using testing::MemorySink;

constexpr std::string_view kOutOfMemory = "out of memory while preparing the table";

// Records that take every path of preparing and drawing: texts kept as
// stored, cells with tabs and line feeds (prepared rows), escape sequences,
// tabs that only their expansion can measure, and non-ASCII texts longer than
// WidthCache keeps inline.
QuoteList Records(testing::RecordTexts& texts) {
  QuoteList records;
  for (int i = 0; i < 12; ++i) {
    const std::string n = std::to_string(i);
    GetLatestData r;
    r.CurrencyCHName =
        texts.Keep(i % 3 == 0 ? "美元" + n : std::string(70, 'x') + "欧元" + n + "\u00e9");
    r.CurrencyENName = texts.Keep(i % 4 == 1 ? "US\tD" + n : "USD" + n);
    r.ForeignBuy = texts.Keep("711." + n);
    r.ForeignSell = texts.Keep(i % 5 == 2 ? "714\n." + n : "714." + n);
    r.CashBuy = texts.Keep(i % 6 == 3 ? "\x1b[31m705\x1b[0m" + n : "");
    // Tabs beside escape sequences are measured expanded, in a row that is
    // split again as it is drawn.
    r.CashSell = texts.Keep(i % 5 == 2 ? "\x1b[1m\t7\x1b[0m" + n : "7" + n);
    r.PublishDate = "2025-01-02";
    r.PublishTime = texts.Keep("10:30:0" + n);
    records.push_back(r);
  }
  return records;
}

struct Outcome {
  util::Result<void> printed;
  bool injected = false;  // whether an allocation was made to fail
  bool threw = false;     // whether an exception left PrintTable
};

Outcome PrintFailing(const QuoteList& records, MemorySink& sink, FailureMode mode, long n) {
  sink.Clear();
  width::ApplyWidthSettings({});  // an empty WidthCache, so that texts are stored
  testing::FailAllocations(mode, n);
  Outcome outcome;
  try {
    outcome.printed = PrintTable(records, sink);
  } catch (...) {
    outcome.threw = true;
  }
  outcome.injected = testing::FailedAllocations() > 0;
  testing::FailAllocations(FailureMode::kNone, 0);
  return outcome;
}

TEST(PrintTableMemoryTest, WholeTableOrNothingAndTheFailure) {
  width::SetTabColumnsForTesting(8);
  testing::RecordTexts texts;
  const QuoteList records = Records(texts);
  MemorySink sink;
  sink.Reserve(1 << 20);  // so that the sink itself never allocates
  ASSERT_TRUE(PrintTable(records, sink).ok());
  const std::string whole = sink.text();
  ASSERT_NE(whole.find("\u00e9"), std::string::npos);

  for (const FailureMode mode : {FailureMode::kFromNthOn, FailureMode::kOnlyNth}) {
    int reported = 0;
    int absorbed = 0;
    for (long n = 0;; ++n) {
      const Outcome run = PrintFailing(records, sink, mode, n);
      ASSERT_FALSE(run.threw) << "allocation " << n << " failed";
      if (!run.printed.ok()) {
        ASSERT_EQ(run.printed.error().text(), kOutOfMemory) << n;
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
    if (mode == FailureMode::kOnlyNth) {
      EXPECT_GT(absorbed, 0);
    }
  }
}

// Keeps nothing, so that a peak is the table's own.
class DiscardingSink final : public LineSink {
 public:
  bool Write(std::string_view) override { return true; }
};

// An escape sequence beside tabs adds no copy of the line: the cell is
// measured as expanded without holding its expansion, in scratch space or in
// WidthCache. 100,000 tabs at 32 columns draw a line of 3.2 MB, which drawing
// holds once; "ESC [ m" before them, which takes no column, leaves the peak
// within 64 KiB of the same table without it.
TEST(PrintTableMemoryTest, AnEscapeSequenceBesideTabsAddsNoCopyOfTheLine) {
  width::SetTabColumnsForTesting(32);
  const std::string tabs(100'000, '\t');
  std::size_t peaks[2] = {0, 0};
  for (const bool escaped : {false, true}) {
    const std::string name = (escaped ? "\x1b[m" : "") + tabs;
    QuoteList records(1);
    records[0].CurrencyCHName = name;
    width::ApplyWidthSettings({});  // an empty WidthCache
    DiscardingSink sink;
    const std::size_t before = testing::LiveHeapBytes();
    testing::ResetHeapCounts();
    ASSERT_TRUE(PrintTable(records, sink).ok());
    peaks[escaped ? 1 : 0] = testing::HeapPeak() - before;
  }
  width::SetTabColumnsForTesting(8);
  EXPECT_GT(peaks[0], 32 * tabs.size());
  EXPECT_LT(peaks[1], peaks[0] + 64 * 1024)
      << "without the escape sequence " << peaks[0] << " bytes, with it " << peaks[1];
}

// The table reads the records' texts where they are: beside them it holds
// the widths of their cells (four bytes a cell) and one line, not a copy of
// their texts. 10,000 records of ten 100-byte texts: 10 MB of texts, of which
// the table shows 7 MB.
TEST(PrintTableMemoryTest, TheTableKeepsNoCopyOfTheRecordsTexts) {
  const std::string text(100, 'x');
  constexpr std::size_t kRecords = 10'000;
  const QuoteList records(
      kRecords, GetLatestData{text, text, text, text, text, text, text, text, text, text});
  DiscardingSink sink;
  const std::size_t before = testing::LiveHeapBytes();
  testing::ResetHeapCounts();
  ASSERT_TRUE(PrintTable(records, sink).ok());
  const std::size_t peak = testing::HeapPeak() - before;
  EXPECT_LE(peak, kRecords * 7 * sizeof(std::uint32_t) + 64 * 1024);
}

// The date-time cell is joined afresh each time its row is read; a row that
// is split at its line feeds (one in the date) is read again for each walk,
// and must show its own date and time each time, as a table of the same
// cells kept by the table shows them.
TEST(PrintTableMemoryTest, RowsReadAgainShowTheirOwnDateAndTime) {
  QuoteList records(3);
  const char* const dates[] = {"2025\n01-02", "2025-01-03", "2025\n01\t-04"};
  const char* const times[] = {"10:30", "11\n:30\n", "12\t:30"};
  for (std::size_t i = 0; i < records.size(); ++i) {
    records[i].CurrencyENName = "USD";
    records[i].PublishDate = dates[i];
    records[i].PublishTime = times[i];
  }
  MemorySink printed;
  ASSERT_TRUE(PrintTable(records, printed).ok());

  MemorySink kept;
  Table table(kept);
  table.SetHeadings(
      {"币种", "缩写", "现汇买入价", "现钞买入价", "现汇卖出价", "现钞卖出价", "发布时间"});
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::string date_time = std::string(dates[i]) + " " + times[i];
    table.Append({"", "USD", "", "", "", "", date_time});
  }
  ASSERT_EQ(testing::Render(table), Delivery::kWhole);
  EXPECT_EQ(printed.text().substr(0, kept.text().size()), kept.text());
  EXPECT_NE(kept.text().find("| 01        -04 12        :30 |"), std::string::npos) << kept.text();
}

}  // namespace
}  // namespace tessaline::table
