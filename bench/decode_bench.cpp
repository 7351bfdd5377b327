// Cost of decoding an answer body: time per record and per body byte, and the
// peak heap the decode needs beyond the body itself (records included).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "quote/decode.h"
#include "tests/support/heap_hooks.h"

namespace {

constexpr const char* kCodes[] = {"USD", "EUR", "JPY", "HKD", "GBP",
                                  "AUD", "CAD", "CHF", "SGD", "NZD"};
constexpr const char* kChineseNames[] = {"美元",     "欧元",       "日元",     "港币",
                                         "英镑",     "澳大利亚元", "加拿大元", "瑞士法郎",
                                         "新加坡元", "新西兰元"};
constexpr std::size_t kCurrencyCount = sizeof kCodes / sizeof kCodes[0];

std::string Price(std::size_t hundredths) {
  char text[32];
  std::snprintf(text, sizeof text, "%zu.%02zu", hundredths / 100, hundredths % 100);
  return text;
}

void AppendField(std::string& body, const char* key, const std::string& value, bool last) {
  body += "      \"";
  body += key;
  body += "\": \"";
  body += value;
  body += last ? "\"\n" : "\",\n";
}

// An answer of `count` records as the service writes it, pretty-printed with
// two-space indents and the Chinese names unescaped.
std::string MakeBody(std::size_t count) {
  std::string body = "{\n  \"code\": 0,\n  \"message\": \"success\",\n  \"data\": [\n";
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t base = 10'000 + (i * 7919) % 90'000;
    char time[16];
    std::snprintf(time, sizeof time, "%02zu:%02zu:%02zu", i / 3600 % 24, i / 60 % 60, i % 60);
    body += "    {\n";
    AppendField(body, "currencyType", std::to_string(i + 1), false);
    AppendField(body, "currencyCHName", kChineseNames[i % kCurrencyCount], false);
    AppendField(body, "currencyENName", kCodes[i % kCurrencyCount], false);
    AppendField(body, "reference", Price(base), false);
    AppendField(body, "foreignBuy", Price(base + 100), false);
    AppendField(body, "foreignSell", Price(base + 300), false);
    AppendField(body, "cashBuy", Price(base - 200), false);
    AppendField(body, "cashSell", Price(base + 400), false);
    AppendField(body, "publishDate", "2025-11-04", false);
    AppendField(body, "publishTime", time, true);
    body += i + 1 < count ? "    },\n" : "    }\n";
  }
  body += "  ]\n}";
  return body;
}

void BM_DecodeGetLatestBody(benchmark::State& state) {
  const std::size_t count = static_cast<std::size_t>(state.range(0));
  const std::string body = MakeBody(count);
  std::size_t decode_peak = 0;
  for (auto _ : state) {
    const std::size_t before = tessaline::testing::LiveHeapBytes();
    tessaline::testing::ResetHeapCounts();
    auto decoded = tessaline::quote::DecodeGetLatestBody(body);
    decode_peak = tessaline::testing::HeapPeak() - before;
    if (!decoded.ok() || decoded->Data.size() != count) {
      state.SkipWithError("the body did not decode");
      break;
    }
    benchmark::DoNotOptimize(decoded->Data.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
  state.counters["body_bytes"] = static_cast<double>(body.size());
  state.counters["peak_heap_bytes"] = static_cast<double>(decode_peak);
  // With the body held by the caller: the whole heap at the decode's peak,
  // in body sizes.
  state.counters["peak_per_body"] =
      static_cast<double>(decode_peak + body.size()) / static_cast<double>(body.size());
}
BENCHMARK(BM_DecodeGetLatestBody)->Arg(27)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Bodies a hostile service could send: `count` elements that each take a
// few bytes of the body.
enum Hostile { kNumbers, kNulls, kEmptyRecords, kDeepArrays };

std::string MakeHostileBody(Hostile shape, std::size_t count) {
  if (shape == kDeepArrays) return std::string(count, '[');
  const char* head = shape == kNumbers ? "{\"code\":0,\"data\":[" : "{\"data\":[";
  const char* element = shape == kNumbers ? "1," : shape == kNulls ? "null," : "{},";
  std::string body = head;
  body.reserve(body.size() + count * std::char_traits<char>::length(element) + 1);
  for (std::size_t i = 0; i < count; ++i) body += element;
  body.back() = ']';
  body += '}';
  return body;
}

// A body that fails to decode (a number where a record is expected, more
// than kMaxQuotations elements, or cut short) of `count` elements: the peak
// heap it costs beyond the body, in body sizes.
void BM_DecodeFailingBody(benchmark::State& state) {
  const auto shape = static_cast<Hostile>(state.range(0));
  const std::string body = MakeHostileBody(shape, static_cast<std::size_t>(state.range(1)));
  std::size_t decode_peak = 0;
  for (auto _ : state) {
    const std::size_t before = tessaline::testing::LiveHeapBytes();
    tessaline::testing::ResetHeapCounts();
    auto decoded = tessaline::quote::DecodeGetLatestBody(body);
    decode_peak = tessaline::testing::HeapPeak() - before;
    if (decoded.ok()) {
      state.SkipWithError("the body decoded");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
  state.counters["body_bytes"] = static_cast<double>(body.size());
  state.counters["peak_heap_bytes"] = static_cast<double>(decode_peak);
  state.counters["peak_per_body"] =
      static_cast<double>(decode_peak) / static_cast<double>(body.size());
}
BENCHMARK(BM_DecodeFailingBody)
    ->Args({kNumbers, 5'000'000})       // 10 MB
    ->Args({kNulls, 2'000'000})         // 10 MB
    ->Args({kEmptyRecords, 3'000'000})  // 9 MB
    ->Args({kDeepArrays, 10'000'000})   // 10 MB
    ->Unit(benchmark::kMillisecond);

// The most records a body can ask for, each as "{}": the peak heap per record.
void BM_DecodeEmptyRecords(benchmark::State& state) {
  const std::size_t count = tessaline::quote::kMaxQuotations;
  const std::string body = MakeHostileBody(kEmptyRecords, count);
  std::size_t decode_peak = 0;
  for (auto _ : state) {
    const std::size_t before = tessaline::testing::LiveHeapBytes();
    tessaline::testing::ResetHeapCounts();
    auto decoded = tessaline::quote::DecodeGetLatestBody(body);
    decode_peak = tessaline::testing::HeapPeak() - before;
    if (!decoded.ok() || decoded->Data.size() != count) {
      state.SkipWithError("the body did not decode to the most records");
      break;
    }
  }
  state.counters["body_bytes"] = static_cast<double>(body.size());
  state.counters["peak_heap_bytes"] = static_cast<double>(decode_peak);
  state.counters["peak_per_record"] = static_cast<double>(decode_peak) / static_cast<double>(count);
}
BENCHMARK(BM_DecodeEmptyRecords)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
