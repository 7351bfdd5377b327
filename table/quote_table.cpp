#include "table/quote_table.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "table/table.h"
#include "util/fd.h"

namespace tessaline::table {
namespace {

constexpr std::size_t kColumnCount = 7;

constexpr std::array<std::string_view, kColumnCount> kHeadings = {
    "币种", "缩写", "现汇买入价", "现钞买入价", "现汇卖出价", "现钞卖出价", "发布时间",
};

constexpr std::array<std::string_view, 3> kFootnotes = {
    "备注：\n",
    "1. 单位：人民币/100外币。\n",
    "2. 本牌价展示的汇率仅供参考，成交价以各地分行实际交易汇率为准。\n",
};

constexpr std::string_view kDateTimeSeparator = " ";

constexpr std::string_view kOutOfMemory = "out of memory while preparing the table";
// Far above any real table (about 30 lines, 3 KB; the 100,000-record stress
// answer draws 20 MB), and what a terminal or pipe takes in moments. Without
// it, one very wide cell and another with many lines make an answer of a few
// megabytes draw terabytes: the lines would go on for days, even to a reader
// that has gone away. Counted in the bytes the lines take, line feeds
// included; the footnotes are not part of the table.
constexpr std::uint64_t kMaxTableBytes = std::uint64_t{1} << 30;
constexpr std::string_view kTableTooLarge = "the table would be larger than 1 GiB";

std::size_t TextBytes(const quote::GetLatestData& r) {
  return r.CurrencyCHName.size() + r.CurrencyENName.size() + r.ForeignBuy.size() +
         r.CashBuy.size() + r.ForeignSell.size() + r.CashSell.size() + r.PublishDate.size() +
         kDateTimeSeparator.size() + r.PublishTime.size();
}

void ReserveFor(const quote::QuoteList& records, Table& table) {
  std::size_t text_bytes = 0;
  for (const quote::GetLatestData& record : records) text_bytes += TextBytes(record);
  table.Reserve(records.size(), records.size() * kColumnCount, text_bytes);
}

// `date_time` is scratch space for the publication date-time text.
void AppendRecord(const quote::GetLatestData& r, std::string& date_time, Table& table) {
  date_time.assign(r.PublishDate);
  date_time.append(kDateTimeSeparator);
  date_time.append(r.PublishTime);
  // The record keeps the prices as foreign buy, foreign sell, cash buy, cash
  // sell; the table shows both buying prices before both selling prices.
  const std::array<std::string_view, kColumnCount> cells = {
      r.CurrencyCHName, r.CurrencyENName, r.ForeignBuy, r.CashBuy,
      r.ForeignSell,    r.CashSell,       date_time,
  };
  table.Append(cells);
}

// Fills a table with the records and draws it unless it is too large; the
// value tells whether every line reached the sink. Throws std::bad_alloc
// when memory runs out, before any line is written.
util::Result<bool> DrawRecords(const quote::QuoteList& records, LineSink& sink) {
  Table table(sink);
  table.SetHeadings(kHeadings);
  table.SetGlyphs(AsciiGlyphs());
  table.SetBodyAlignment(Alignment::kLeft);
  ReserveFor(records, table);
  std::string date_time;
  for (const quote::GetLatestData& record : records) AppendRecord(record, date_time, table);
  table.Prepare();
  if (table.DrawnBytes() > kMaxTableBytes) return util::Error::Fixed(kTableTooLarge);
  return table.Draw();
}

// Stops at the first footnote lost for good, as the table does at its lines.
void WriteFootnotes(LineSink& sink) {
  for (const std::string_view footnote : kFootnotes) {
    if (!sink.Write(footnote)) return;
  }
}

}  // namespace

util::Result<void> PrintTable(const quote::QuoteList& records, LineSink& sink) {
  const util::Result<bool> drawn =
      util::GuardMemory(kOutOfMemory, [&] { return DrawRecords(records, sink); });
  if (!drawn) return drawn.error();
  // After a table line lost for good the footnotes would only follow a hole.
  if (*drawn) WriteFootnotes(sink);
  return {};
}

util::Result<void> PrintTable(const quote::QuoteList& records) {
  FdSink standard_output(util::kStandardOutput);
  return PrintTable(records, standard_output);
}

}  // namespace tessaline::table
