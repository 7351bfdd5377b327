#include "table/quote_table.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "table/row_source.h"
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

// The records as the table's rows, read where they are: the table keeps no
// copy of them. The date-time text is joined afresh each time its row is
// read, in room that grows to the longest once the table has read every row.
class RecordRows final : public RowSource {
 public:
  explicit RecordRows(const quote::QuoteList& records) : records_(records) {}

  std::size_t RowCount() const override { return records_.size(); }
  std::size_t CellCount() const override { return records_.size() * kColumnCount; }

  void Row(std::size_t row, std::vector<std::string_view>& cells) override {
    const quote::GetLatestData& r = records_[row];
    date_time_.assign(r.PublishDate);
    date_time_.append(kDateTimeSeparator);
    date_time_.append(r.PublishTime);
    // The record keeps the prices as foreign buy, foreign sell, cash buy,
    // cash sell; the table shows both buying prices before both selling
    // prices.
    cells.assign({r.CurrencyCHName, r.CurrencyENName, r.ForeignBuy, r.CashBuy, r.ForeignSell,
                  r.CashSell, date_time_});
  }

 private:
  const quote::QuoteList& records_;
  std::string date_time_;
};

// Draws the records' table unless it is too large. Throws std::bad_alloc
// when memory runs out, before any line is written.
util::Result<Delivery> DrawRecords(const quote::QuoteList& records, LineSink& sink) {
  RecordRows rows(records);
  Table table(sink);
  table.SetHeadings(kHeadings);
  table.SetGlyphs(AsciiGlyphs());
  table.SetBodyAlignment(Alignment::kLeft);
  table.SetBody(rows);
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
  const util::Result<Delivery> drawn =
      util::GuardMemory(kOutOfMemory, [&] { return DrawRecords(records, sink); });
  if (!drawn) return drawn.error();
  // After a table line lost for good the footnotes would only follow a hole.
  if (*drawn == Delivery::kWhole) WriteFootnotes(sink);
  return {};
}

util::Result<void> PrintTable(const quote::QuoteList& records) {
  FdSink standard_output(util::kStandardOutput);
  return PrintTable(records, standard_output);
}

}  // namespace tessaline::table
