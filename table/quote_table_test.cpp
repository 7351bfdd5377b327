#include "table/quote_table.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/table_support.h"
#include "tests/support/test_support.h"
#include "util/fd.h"

namespace tessaline::table {
namespace {

// The expected tables are written out line under line, as a terminal shows
// them; clang-format would break them up.
// clang-format off

using quote::GetLatestData;
using quote::QuoteList;
using testing::MemorySink;

constexpr char kFootnotes[] =
    "备注：\n"
    "1. 单位：人民币/100外币。\n"
    "2. 本牌价展示的汇率仅供参考，成交价以各地分行实际交易汇率为准。\n";

// Prices are given in the record's own order: foreign buy, foreign sell, cash buy, cash sell.
// The record views the texts given, which must outlive it.
GetLatestData Record(std::string_view name, std::string_view code, std::string_view foreign_buy,
                     std::string_view foreign_sell, std::string_view cash_buy,
                     std::string_view cash_sell, std::string_view date = "2025-01-02",
                     std::string_view time = "10:30:00") {
  return GetLatestData{"type",    name,      code,      "reference", foreign_buy,
                       foreign_sell, cash_buy, cash_sell, date,        time};
}

std::string Print(const QuoteList& records) {
  MemorySink sink;
  EXPECT_TRUE(PrintTable(records, sink).ok());
  return sink.text();
}

TEST(PrintTableTest, EmptyListIsHeadingAndFootnotes) {
  EXPECT_EQ(Print({}),
            std::string("+------+------+------------+------------+------------+------------+----------+\n"
                        "| 币种 | 缩写 | 现汇买入价 | 现钞买入价 | 现汇卖出价 | 现钞卖出价 | 发布时间 |\n"
                        "+------+------+------------+------------+------------+------------+----------+\n") +
                kFootnotes);
}

TEST(PrintTableTest, TwoRows) {
  const QuoteList records = {
      Record("美元", "USD", "711.52", "714.52", "705.74", "714.52"),
      Record("欧元", "EUR", "761.30", "766.91", "737.63", "766.91"),
  };
  EXPECT_EQ(Print(records),
            std::string(
                "+------+------+------------+------------+------------+------------+---------------------+\n"
                "| 币种 | 缩写 | 现汇买入价 | 现钞买入价 | 现汇卖出价 | 现钞卖出价 |      发布时间       |\n"
                "+------+------+------------+------------+------------+------------+---------------------+\n"
                "| 美元 | USD  | 711.52     | 705.74     | 714.52     | 714.52     | 2025-01-02 10:30:00 |\n"
                "| 欧元 | EUR  | 761.30     | 737.63     | 766.91     | 766.91     | 2025-01-02 10:30:00 |\n"
                "+------+------+------------+------------+------------+------------+---------------------+\n") +
                kFootnotes);
}

TEST(PrintTableTest, BuyingPricesBeforeSellingPricesAndOneWritePerLine) {
  MemorySink sink;
  EXPECT_TRUE(PrintTable({Record("美元", "USD", "1.1", "3.3", "2.2", "4.4", "d", "t")}, sink).ok());
  EXPECT_NE(sink.text().find("| 1.1        | 2.2        | 3.3        | 4.4        | d t      |\n"),
            std::string::npos)
      << sink.text();
  EXPECT_EQ(sink.writes(), 5 + 3);
}

TEST(PrintTableTest, MultiLineCells) {
  const QuoteList records = {
      Record("美元", "US\nD", "711.52", "714.52", "705.74", "714.52"),
      Record("欧元", "EUR\n", "761.30", "766.91", "737.63", "766.91"),  // empty line left out
      Record("日元", "JPY\n ", "4.6", "4.7", "4.5", "4.8"),  // line of one blank kept
  };
  EXPECT_EQ(Print(records),
            std::string(
                "+------+------+------------+------------+------------+------------+---------------------+\n"
                "| 币种 | 缩写 | 现汇买入价 | 现钞买入价 | 现汇卖出价 | 现钞卖出价 |      发布时间       |\n"
                "+------+------+------------+------------+------------+------------+---------------------+\n"
                "| 美元 | US   | 711.52     | 705.74     | 714.52     | 714.52     | 2025-01-02 10:30:00 |\n"
                "|      | D    |            |            |            |            |                     |\n"
                "| 欧元 | EUR  | 761.30     | 737.63     | 766.91     | 766.91     | 2025-01-02 10:30:00 |\n"
                "| 日元 | JPY  | 4.6        | 4.5        | 4.7        | 4.8        | 2025-01-02 10:30:00 |\n"
                "|      |      |            |            |            |            |                     |\n"
                "+------+------+------------+------------+------------+------------+---------------------+\n") +
                kFootnotes);
}

TEST(PrintTableTest, BlanksEmptyPricesAndEmptyDateOrTime) {
  const QuoteList records = {
      Record("美元", " USD ", "711.52", "714.52", "", "", "", "10:30:00"),
      Record("欧元", "EUR", "761.30", "766.91", "737.63", "766.91", "2025-01-02", ""),
  };
  EXPECT_EQ(Print(records),
            std::string(
                "+------+-------+------------+------------+------------+------------+-------------+\n"
                "| 币种 | 缩写  | 现汇买入价 | 现钞买入价 | 现汇卖出价 | 现钞卖出价 |  发布时间   |\n"
                "+------+-------+------------+------------+------------+------------+-------------+\n"
                "| 美元 |  USD  | 711.52     |            | 714.52     |            |  10:30:00   |\n"
                "| 欧元 | EUR   | 761.30     | 737.63     | 766.91     | 766.91     | 2025-01-02  |\n"
                "+------+-------+------------+------------+------------+------------+-------------+\n") +
                kFootnotes);
}

TEST(PrintTableTest, WideCellsWidenTheirColumns) {
  const QuoteList records = {
      Record("美元", "USD", "711.52", "714.52", "705.74", "714.52"),
      Record("新西兰元", "NZD", "409.26", "412.14", "396.32", "425.96"),
      Record("哈萨克斯坦坚戈", "KZT", "1.3456", "1.4012", "", ""),
      Record("港币", "HKD", "12345.678901", "91.54", "91.16", "91.54"),
  };
  EXPECT_EQ(Print(records),
            std::string(
                "+----------------+------+--------------+------------+------------+------------+---------------------+\n"
                "|      币种      | 缩写 |  现汇买入价  | 现钞买入价 | 现汇卖出价 | 现钞卖出价 |      发布时间       |\n"
                "+----------------+------+--------------+------------+------------+------------+---------------------+\n"
                "| 美元           | USD  | 711.52       | 705.74     | 714.52     | 714.52     | 2025-01-02 10:30:00 |\n"
                "| 新西兰元       | NZD  | 409.26       | 396.32     | 412.14     | 425.96     | 2025-01-02 10:30:00 |\n"
                "| 哈萨克斯坦坚戈 | KZT  | 1.3456       |            | 1.4012     |            | 2025-01-02 10:30:00 |\n"
                "| 港币           | HKD  | 12345.678901 | 91.16      | 91.54      | 91.54      | 2025-01-02 10:30:00 |\n"
                "+----------------+------+--------------+------------+------------+------------+---------------------+\n") +
                kFootnotes);
}

// The test entry fixes a tab at 8 blanks.
TEST(PrintTableTest, TabInBodyCellIsExpanded) {
  EXPECT_EQ(Print({Record("美元", "U\tSD", "711.52", "714.52", "705.74", "714.52")}),
            std::string(
                "+------+-------------+------------+------------+------------+------------+---------------------+\n"
                "| 币种 |    缩写     | 现汇买入价 | 现钞买入价 | 现汇卖出价 | 现钞卖出价 |      发布时间       |\n"
                "+------+-------------+------------+------------+------------+------------+---------------------+\n"
                "| 美元 | U        SD | 711.52     | 705.74     | 714.52     | 714.52     | 2025-01-02 10:30:00 |\n"
                "+------+-------------+------------+------------+------------+------------+---------------------+\n") +
                kFootnotes);
}

TEST(PrintTableTest, RepeatedRecordsAreAllShownInOrder) {
  const QuoteList records = {
      Record("欧元", "EUR", "1", "1", "1", "1", "d", "t"),
      Record("美元", "USD", "2", "2", "2", "2", "d", "t"),
      Record("欧元", "EUR", "1", "1", "1", "1", "d", "t"),
  };
  const std::string out = Print(records);
  const std::size_t first = out.find("| 欧元 |");
  const std::size_t second = out.find("| 美元 |");
  const std::size_t third = out.find("| 欧元 |", first + 1);
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_NE(third, std::string::npos);
}

TEST(PrintTableTest, StandardOutputReceivesTheSameText) {
  const QuoteList records = {Record("美元", "USD", "711.52", "714.52", "705.74", "714.52")};
  const testing::ScopedTempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::filesystem::path path = dir.path() / "stdout";
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(file, 0);
  std::fflush(stdout);
  const int saved = ::dup(util::kStandardOutput);
  ::dup2(file, util::kStandardOutput);
  EXPECT_TRUE(PrintTable(records).ok());
  ::dup2(saved, util::kStandardOutput);
  ::close(saved);
  ::close(file);
  EXPECT_EQ(testing::ReadFile(path), Print(records));
}

// Stops the drawing at its first line: a table that ought to have been
// refused costs no time, and one that is drawn has shown that it is.
class StopAtFirstLine final : public LineSink {
 public:
  struct Stopped {};
  bool Write(std::string_view line) override {
    first_line_size_ = line.size();
    throw Stopped{};
  }
  std::size_t first_line_size() const { return first_line_size_; }

 private:
  std::size_t first_line_size_ = 0;
};

// One wide cell and one tall cell multiply: a few megabytes of answer would
// draw terabytes. A table over 1 GiB is refused before anything is written;
// one of exactly 1 GiB is drawn. The table below is 6197 lines: three borders,
// the heading and 6193 body lines (a price of 6193 lines of "1"). The code is
// 173193 bytes of "x", so the columns are 6, 173195, 12, 12, 12, 12 and 10
// wide, 173259 in all, and every line takes 173268 bytes with its eight
// glyphs and line feed; the Chinese headings take 28 bytes more than their
// columns. 6197 * 173268 + 28 = 2^30. A name of one "¢" (two bytes, one
// column) instead of one "x" adds the byte that is too many.
TEST(PrintTableTest, RefusesATableOverOneGibibyteOnly) {
  std::string tall = "1";
  for (int i = 1; i < 6193; ++i) tall += "\n1";
  const std::string code(173193, 'x');
  for (const bool over : {false, true}) {
    const QuoteList records = {Record(over ? "¢" : "x", code, tall, "1", "1", "1", "d", "t")};
    StopAtFirstLine sink;
    bool drawn = false;
    util::Result<void> printed;
    try {
      printed = PrintTable(records, sink);
    } catch (const StopAtFirstLine::Stopped&) {
      drawn = true;
    }
    if (over) {
      EXPECT_FALSE(drawn) << "a table of 2^30 + 1 bytes was drawn";
      ASSERT_FALSE(printed.ok());
      EXPECT_EQ(printed.error().text(), "the table would be larger than 1 GiB");
    } else {
      EXPECT_TRUE(drawn) << "a table of 2^30 bytes was refused: "
                         << (printed.ok() ? "" : printed.error().text());
      EXPECT_EQ(sink.first_line_size(), 173268u);
    }
  }
}

// clang-format on

// Takes lines into memory until its `lost_from`-th Write (counted from 1),
// which loses its line for good, as does every later one; counts the Writes
// made after the first lost one.
class LosingSink final : public LineSink {
 public:
  explicit LosingSink(int lost_from) : lost_from_(lost_from) {}
  bool Write(std::string_view line) override {
    ++writes_;
    if (writes_ < lost_from_) {
      text_.append(line);
      return true;
    }
    if (writes_ > lost_from_) ++writes_after_loss_;
    return false;
  }
  const std::string& text() const { return text_; }
  int writes_after_loss() const { return writes_after_loss_; }

 private:
  int lost_from_;
  int writes_ = 0;
  int writes_after_loss_ = 0;
  std::string text_;
};

// The first `count` lines of `text`.
std::string FirstLines(const std::string& text, int count) {
  std::size_t end = 0;
  for (int i = 0; i < count; ++i) end = text.find('\n', end) + 1;
  return text.substr(0, end);
}

// Once a line is lost for good, nothing more is handed to the sink: neither
// the rest of the table (a line after the lost one would leave a hole) nor
// the footnotes. The table is still no failure. Every line is lost in turn:
// each border, the heading, a continuation line, the last body line and each
// footnote.
TEST(PrintTableTest, NothingIsWrittenAfterALineLostForGood) {
  const QuoteList records = {
      Record("美元", "US\nD", "711.52", "714.52", "705.74", "714.52"),
      Record("欧元", "EUR", "761.30", "766.91", "737.63", "766.91\n\nx"),
  };
  MemorySink whole;
  ASSERT_TRUE(PrintTable(records, whole).ok());
  ASSERT_EQ(whole.writes(), 8 + 3);  // three borders, the heading, four body lines
  for (int lost = 1; lost <= whole.writes(); ++lost) {
    LosingSink sink(lost);
    EXPECT_TRUE(PrintTable(records, sink).ok()) << "line " << lost << " lost";
    EXPECT_EQ(sink.writes_after_loss(), 0) << "line " << lost << " lost";
    EXPECT_EQ(sink.text(), FirstLines(whole.text(), lost - 1)) << "line " << lost << " lost";
  }
}

// Counts the lines handed to an FdSink.
class CountingFdSink final : public LineSink {
 public:
  explicit CountingFdSink(int fd) : sink_(fd) {}
  bool Write(std::string_view line) override {
    ++writes_;
    return sink_.Write(line);
  }
  int writes() const { return writes_; }

 private:
  FdSink sink_;
  int writes_ = 0;
};

// A reader that has gone (EPIPE, with SIGPIPE ignored as the program's
// settling does) stops the table at its first line: nothing more is
// composed or written.
TEST(PrintTableTest, StopsAtAPipeWhoseReaderHasGone) {
  const QuoteList records(1000, Record("美元", "USD\n\t2", "711.52", "714.52", "705.74", "714.52"));
  const int status = testing::InChild([&records] {
    std::signal(SIGPIPE, SIG_IGN);
    int fds[2];
    if (::pipe(fds) != 0) return 2;
    ::close(fds[0]);
    CountingFdSink sink(fds[1]);
    if (!PrintTable(records, sink).ok()) return 3;
    return sink.writes() == 1 ? 0 : 1;
  });
  EXPECT_EQ(status, 0) << "1: lines were written after the first was lost";
}

}  // namespace
}  // namespace tessaline::table
