// GetLatest when memory runs out, and what a code error costs: allocations
// fail where heap_hooks is told, and the heap is counted.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "quote/get_latest.h"
#include "tests/support/fake_transport.h"
#include "tests/support/heap_hooks.h"

namespace tessaline::quote {
namespace {

using testing::FailureMode;
using testing::FakeTransport;

constexpr char kEndpoint[] = "https://papi.example.cn/exchanges/ns/getLatest";
constexpr char kWebOrigin[] = "https://www.example.cn";

// How one GetLatest went with allocations failing from the `n`th on, or
// only the `n`th: its error (or "(no error)"), or "(exception)" when one
// left it.
struct Run {
  std::string outcome;
  long failed = 0;  // allocations failed on purpose
};

Run GetLatestFailing(FakeTransport& transport, FailureMode mode, long n) {
  std::optional<util::Result<Quotations>> result;
  bool escaped = false;
  testing::FailAllocations(mode, n);
  try {
    result.emplace(GetLatest(transport, kEndpoint, kWebOrigin));
  } catch (...) {
    escaped = true;
  }
  const long failed = testing::FailedAllocations();
  testing::FailAllocations(FailureMode::kNone, 0);
  if (escaped) return {"(exception)", failed};
  return {result->ok() ? "(no error)" : std::string(result->error().text()), failed};
}

// Every outcome of GetLatest over `transport` with its Nth allocation and
// those after it failing, or only its Nth, for every N up to the first that
// GetLatest does not reach (whose outcome is the one without failures).
std::set<std::string> OutcomesFailingEachAllocation(FakeTransport& transport) {
  std::set<std::string> outcomes;
  for (const FailureMode mode : {FailureMode::kFromNthOn, FailureMode::kOnlyNth}) {
    for (long n = 0;; ++n) {
      const Run run = GetLatestFailing(transport, mode, n);
      outcomes.insert(run.outcome);
      if (run.failed == 0) break;
    }
  }
  return outcomes;
}

TEST(GetLatestMemoryTest, MemoryRunningOutIsTheFailureOfItsStage) {
  // The whole way: the request, the exchange, the decode and a code error.
  const std::string body = "{\"code\": 1,\r\n \"message\": \"系统繁忙，请稍后再试\"}\n";
  FakeTransport code_error(body);
  EXPECT_EQ(OutcomesFailingEachAllocation(code_error),
            (std::set<std::string>{"resp code is 1, body is " + body,
                                   "out of memory while sending the request",
                                   "out of memory while decoding the body"}));

  // The transport's own error, a text of its own, is passed up without a
  // copy that could fail.
  const std::string refused =
      "Post \"" + std::string(kEndpoint) + "\": SSL certificate problem: certificate has expired";
  FakeTransport failing(util::Error{refused});
  EXPECT_EQ(OutcomesFailingEachAllocation(failing),
            (std::set<std::string>{refused, "out of memory while sending the request"}));
}

// The heap that GetLatest over `transport` holds at its peak beyond what was
// live before it, and the error's size.
struct CodeErrorCost {
  std::size_t peak = 0;
  std::size_t error_size = 0;
};

CodeErrorCost CostOfACodeError(FakeTransport& transport) {
  const std::size_t before = testing::LiveHeapBytes();
  testing::ResetHeapCounts();
  const util::Result<Quotations> result = GetLatest(transport, kEndpoint, kWebOrigin);
  const std::size_t peak = testing::HeapPeak() - before;
  return {peak, result.ok() ? 0 : result.error().text().size()};
}

TEST(GetLatestMemoryTest, ACodeErrorHoldsTheBodyOnceAndCopiesItAtMostOnce) {
  // 16 MiB of body, nearly all blanks, which the decode reads past without
  // allocating.
  const std::string body = R"({"code":1})" + std::string(std::size_t{16} << 20, ' ');
  const std::size_t error_size = std::string_view("resp code is 1, body is ").size() + body.size();
  constexpr std::size_t kSlack = 64 << 10;

  // A body with room for the text's head becomes the text in its own buffer.
  FakeTransport roomy(body);
  roomy.set_spare_capacity(64);
  const CodeErrorCost in_place = CostOfACodeError(roomy);
  EXPECT_EQ(in_place.error_size, error_size);
  EXPECT_LE(in_place.peak, body.size() + kSlack);

  // One that fills its buffer is copied once into a buffer of the text's
  // size, not grown (which would double it).
  FakeTransport full(body);
  const CodeErrorCost copied = CostOfACodeError(full);
  EXPECT_EQ(copied.error_size, error_size);
  EXPECT_LE(copied.peak, 2 * body.size() + kSlack);
}

TEST(GetLatestMemoryTest, ACodeErrorIsBuiltOnceTheRecordsAreGone) {
  // 20,000 records that come with code 1 (3.2 MB of records on 64-bit
  // targets, 1.6 MB on 32-bit ones, from 60 KB of body), then 4 MiB of blanks.
  std::string body = R"({"code":1,"data":[{})";
  for (int i = 1; i < 20'000; ++i) body += ",{}";
  body += "]}" + std::string(std::size_t{4} << 20, ' ');
  const std::size_t records = 20'000 * sizeof(GetLatestData);
  const std::size_t error_size = std::string_view("resp code is 1, body is ").size() + body.size();
  constexpr std::size_t kSlack = 256 << 10;

  // The body fills its buffer: the text is a copy of it, made after the
  // records were let go of, so the peak is the larger of the body with its
  // records and the body with its copy, not all three at once.
  FakeTransport full(body);
  const CodeErrorCost cost = CostOfACodeError(full);
  EXPECT_EQ(cost.error_size, error_size);
  EXPECT_LE(cost.peak, std::max(body.size() + records, 2 * body.size()) + kSlack);
}

}  // namespace
}  // namespace tessaline::quote
