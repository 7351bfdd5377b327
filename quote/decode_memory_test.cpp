// What decoding costs on the heap: this test program has the global
// allocation functions that count (heap_hooks), and measures the bytes one
// DecodeGetLatestBody allocates in all and holds at its peak.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "quote/decode.h"
#include "tests/support/heap_hooks.h"
#include "util/huge_pages.h"

namespace tessaline::quote {
namespace {

// The heap one decode used beyond what was live before it: the bytes it
// allocated in all, and the most it held at once (its result included).
struct HeapUse {
  std::size_t allocated = 0;
  std::size_t peak = 0;
};

// Decodes `body`; `use` receives what the decode cost, `decoded` its result.
HeapUse Decode(std::string_view body, util::Result<GetLatestBody>& decoded) {
  const std::size_t before = testing::LiveHeapBytes();
  testing::ResetHeapCounts();
  decoded = DecodeGetLatestBody(body);
  return {testing::HeapAllocated(), testing::HeapPeak() - before};
}

// The heap a decode of `body` held at its peak beyond what was live before.
std::size_t PeakOf(std::string_view body) {
  util::Result<GetLatestBody> decoded = util::Error{};
  return Decode(body, decoded).peak;
}

// {"data":[ followed by `count` elements "{}", without the closing bracket.
std::string EmptyRecordsOpen(std::size_t count) {
  std::string body = R"({"code":0,"data":[)";
  body.reserve(body.size() + 3 * count + 2);
  for (std::size_t i = 0; i < count; ++i) body += i ? ",{}" : "{}";
  return body;
}

// A record is ten views whatever it holds: 160 bytes on 64-bit targets and
// 80 on 32-bit ones. The most records an answer may hold, kMaxQuotations,
// then take 16 MB (8 MB on 32-bit) even as empty ones ("{}", a body of
// 300,019 bytes), and the worst answer within the ceilings needs about 16 MB
// of records and kMaxTextBytes of resolved texts beside its body.
TEST(DecodeMemoryTest, ARecordIsTenViews) {
  EXPECT_EQ(sizeof(GetLatestData), 10 * sizeof(std::string_view));
  EXPECT_EQ(sizeof(GetLatestData), sizeof(void*) == 8 ? 160u : 80u);
  EXPECT_LE(kMaxQuotations * sizeof(GetLatestData), kMaxBodyBytes / 4);
}

TEST(DecodeMemoryTest, RecordsAreAllocatedOnceAtTheirFinalLength) {
  const std::string body = EmptyRecordsOpen(100'000) + "]}";
  ASSERT_EQ(body.size(), 300'019u);
  util::Result<GetLatestBody> decoded = util::Error{};
  const HeapUse use = Decode(body, decoded);
  ASSERT_TRUE(decoded.ok()) << decoded.error().text();
  ASSERT_EQ(decoded->Data.size(), 100'000u);
  // The records themselves, in whole huge pages where the system has them
  // (util/huge_pages.h), and beside them no more than the log of about a
  // byte per element: no list grown by doubling, no copy of the records.
  std::size_t records = 100'000 * sizeof(GetLatestData);
  EXPECT_GE(use.peak, records);
  if (util::WantsHugePages(records)) {
    records = (records + util::kHugePageBytes - 1) / util::kHugePageBytes * util::kHugePageBytes;
  }
  EXPECT_LE(use.peak, records + 400'000);
  EXPECT_LE(use.allocated, records + 400'000);
}

TEST(DecodeMemoryTest, ALaterShorterListBuildsNoRecordItDrops) {
  // 100,000 records that a later list cuts short: only the log of about a
  // byte each is paid for them, not the 24 to 32 MB of their records.
  const std::string first = EmptyRecordsOpen(100'000) + "]";
  const struct {
    const char* later;
    std::size_t records;
  } cases[] = {{"[]", 0}, {"null", 0}, {"[{}]", 1}, {"[null,{}]", 2}};
  for (const auto& c : cases) {
    util::Result<GetLatestBody> decoded = util::Error{};
    const HeapUse use = Decode(first + R"(,"data":)" + c.later + "}", decoded);
    ASSERT_TRUE(decoded.ok()) << c.later << ": " << decoded.error().text();
    EXPECT_EQ(decoded->Data.size(), c.records) << c.later;
    EXPECT_LT(use.allocated, 1'000'000u) << c.later;
  }
}

TEST(DecodeMemoryTest, ABodyOverTheCeilingBuildsNoRecord) {
  // 1,000,000 empty records: refused, at the cost of the log of the first
  // 100,000 at most.
  const std::string body = EmptyRecordsOpen(1'000'000) + "]}";
  ASSERT_EQ(body.size(), 3'000'019u);
  util::Result<GetLatestBody> decoded = util::Error{};
  const HeapUse use = Decode(body, decoded);
  ASSERT_FALSE(decoded.ok());
  EXPECT_EQ(decoded.error().text(), "the answer holds more than 100000 quotations");
  EXPECT_LT(use.peak, 1'000'000u);
}

// While reading, the decode holds a log of where the records' texts lie:
// about a byte per element of "data" and three to five per text. At the
// first decode error it lets go of the log, and reads the rest of the body
// (a syntax error there still wins) holding only the reader's bit per open
// container.
TEST(DecodeMemoryTest, AFailedDecodeLetsGoOfItsLogBeforeReadingOn) {
  // 300,000 texts, about 1 MB of log, then the element 1, a decode error.
  std::string logged = R"({"data":[{)";
  for (int i = 0; i < 300'000; ++i) logged += R"("cashBuy":"",)";
  logged += R"("cashSell":""},1)";
  // 8,000,000 open arrays after it, about 1 MB of the reader's bits.
  const std::string nested = "," + std::string(8'000'000, '[');
  const std::size_t log_alone = PeakOf(logged + "]}");
  const std::size_t nesting_alone = PeakOf(R"({"data":[1)" + nested);
  // Both in one body cost the larger of the two, not their sum.
  EXPECT_LE(PeakOf(logged + nested), std::max(log_alone, nesting_alone) + 4096);
}

TEST(DecodeMemoryTest, TextsAreAllocatedAtTheirDecodedSizeOrNotAtAll) {
  // 1 MiB of bytes that are not UTF-8 decode to 3 MiB of U+FFFD; 1 MiB of
  // \u escapes of ASCII letters to 1 MiB / 6; a plain text is a view of the
  // body and costs nothing.
  const std::string bad(std::size_t{1} << 20, '\xFF');
  std::string escaped;
  for (int i = 0; i < (1 << 20) / 6; ++i) escaped += "\\u0041";
  const std::string plain(std::size_t{1} << 20, 'x');
  const struct {
    std::string body;
    std::size_t text;
    std::size_t allocated;
  } cases[] = {
      {R"({"message":")" + bad + "\"}", std::size_t{3} << 20, std::size_t{3} << 20},
      {R"({"data":[{"cashBuy":")" + bad + "\"}]}", std::size_t{3} << 20, std::size_t{3} << 20},
      {R"({"data":[{"cashBuy":")" + escaped + "\"}]}", (std::size_t{1} << 20) / 6,
       (std::size_t{1} << 20) / 6},
      {R"({"data":[{"cashBuy":")" + plain + "\"}]}", std::size_t{1} << 20, 0},
  };
  for (const auto& c : cases) {
    util::Result<GetLatestBody> decoded = util::Error{};
    const HeapUse use = Decode(c.body, decoded);
    ASSERT_TRUE(decoded.ok()) << decoded.error().text();
    const std::string_view text =
        decoded->Data.empty() ? decoded->Message : decoded->Data[0].CashBuy;
    EXPECT_EQ(text.size(), c.text);
    // What the text needs, and a few kilobytes besides.
    EXPECT_LE(use.allocated, c.allocated + 4096) << c.body.substr(0, 20);
  }
}

}  // namespace
}  // namespace tessaline::quote
