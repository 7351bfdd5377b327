// TextWidth against glibc's mbstowcs + wcswidth on the same texts.
//
//   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-release --target width_bench
//   build-release/bench/width_bench
//
// "Uncached" runs cycle through more distinct texts than WidthCache holds, so
// every lookup misses and every text is measured and stored; "Cached" runs
// measure one text again and again. "Hostile" runs measure one cell built to
// be slow: their time must grow with the text's length, never faster.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include "table/width/text_width.h"
#include "table/width/width_settings.h"

namespace {

using tessaline::width::TextWidth;

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kPoolSize = 10000;  // more than WidthCache's 8192
constexpr char32_t kFirstHan = 0x4E00;

std::string Utf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
  return out;
}

// 1 KiB of printable ASCII; `variant` changes its first five characters.
std::string AsciiText(std::size_t variant) {
  std::string text = std::to_string(10000 + variant % 90000);
  while (text.size() < kKiB) {
    text.push_back(static_cast<char>(' ' + text.size() % 95));
  }
  return text;
}

// 341 Han characters and a blank, 1 KiB; `variant` picks the first two.
std::string ChineseText(std::size_t variant) {
  std::string text = Utf8(kFirstHan + static_cast<char32_t>(variant % 128)) +
                     Utf8(kFirstHan + static_cast<char32_t>(variant / 128));
  for (char32_t i = 2; text.size() + 3 <= kKiB; ++i) {
    text += Utf8(kFirstHan + (i * 37) % 20000);
  }
  text.resize(kKiB, ' ');
  return text;
}

// One row of the quotation table; `variant` changes the first price.
std::string MixedText(std::size_t variant) {
  return "美元 USD " + std::to_string(700 + variant % 300) + "." +
         std::to_string(10 + variant / 300 % 90) + " 705.74 714.52 714.52 2025-01-02 10:30:00";
}

// Hostile cells: what a service could put in one cell to make measuring slow.
constexpr std::size_t kHostileRepeats = 300000;

std::string Repeated(std::string_view piece, std::size_t count) {
  std::string text;
  text.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

// ESC ']' again and again, with no terminator: each one starts an operating
// system command that ends nowhere.
std::string OscWithoutEnd(std::size_t) { return Repeated("\x1b]", kHostileRepeats); }

// Control sequences that never get their final byte, each with parameters.
std::string CsiWithoutEnd(std::size_t) { return Repeated("\x1b[0;1;2;3", kHostileRepeats); }

// An unterminated command before each of many short lines.
std::string OscPerLine(std::size_t) { return Repeated("\x1b]0;x\n", kHostileRepeats); }

using TextMaker = std::string (*)(std::size_t);

std::vector<std::string> Pool(TextMaker make, std::size_t size) {
  std::vector<std::string> pool;
  for (std::size_t i = 0; i < size; ++i) pool.push_back(make(i));
  return pool;
}

void Report(benchmark::State& state, const std::vector<std::string>& pool, std::size_t width_sum) {
  std::size_t bytes = 0;
  for (const std::string& text : pool) bytes += text.size();
  const auto average_bytes = static_cast<std::int64_t>(bytes / pool.size());
  state.SetBytesProcessed(state.iterations() * average_bytes);
  benchmark::DoNotOptimize(width_sum);
}

void RunTextWidth(benchmark::State& state, TextMaker make, std::size_t size) {
  tessaline::width::ApplyWidthSettings({});  // also empties WidthCache
  const std::vector<std::string> pool = Pool(make, size);
  std::size_t next = 0;
  std::size_t sum = 0;
  for (auto _ : state) {
    sum += TextWidth(pool[next]);
    if (++next == pool.size()) next = 0;
  }
  Report(state, pool, sum);
}

void RunGlibc(benchmark::State& state, TextMaker make, std::size_t size) {
  const std::vector<std::string> pool = Pool(make, size);
  std::vector<wchar_t> wide(2 * kKiB);
  std::size_t next = 0;
  std::size_t sum = 0;
  for (auto _ : state) {
    const std::size_t count = std::mbstowcs(wide.data(), pool[next].c_str(), wide.size());
    sum += static_cast<std::size_t>(wcswidth(wide.data(), count));
    if (++next == pool.size()) next = 0;
  }
  Report(state, pool, sum);
}

void BM_TextWidthUncached(benchmark::State& state, TextMaker make) {
  RunTextWidth(state, make, kPoolSize);
}
void BM_TextWidthCached(benchmark::State& state, TextMaker make) { RunTextWidth(state, make, 1); }
void BM_GlibcWcswidth(benchmark::State& state, TextMaker make) { RunGlibc(state, make, kPoolSize); }

void BM_TextWidthHostile(benchmark::State& state, TextMaker make) {
  const std::string text = make(0);
  std::size_t sum = 0;
  for (auto _ : state) {
    state.PauseTiming();
    tessaline::width::ApplyWidthSettings({});  // so the text is measured, not found
    state.ResumeTiming();
    sum += TextWidth(text);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  benchmark::DoNotOptimize(sum);
}

// With --benchmark_repetitions, "min" beside the mean and median: on a shared
// host the fastest repetition is the one least disturbed by other work, so
// ratios of minimums are the steadiest comparison. The statistic applies to
// every column, so the "min" row's bytes_per_second is the lowest rate, not
// the fastest repetition's; read its time.
double Fastest(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

#define WIDTH_BENCHMARK(function, name, maker) \
  BENCHMARK_CAPTURE(function, name, maker)->ComputeStatistics("min", Fastest)

WIDTH_BENCHMARK(BM_TextWidthUncached, ascii_1k, AsciiText);
WIDTH_BENCHMARK(BM_TextWidthCached, ascii_1k, AsciiText);
WIDTH_BENCHMARK(BM_GlibcWcswidth, ascii_1k, AsciiText);
WIDTH_BENCHMARK(BM_TextWidthUncached, chinese_1k, ChineseText);
WIDTH_BENCHMARK(BM_TextWidthCached, chinese_1k, ChineseText);
WIDTH_BENCHMARK(BM_GlibcWcswidth, chinese_1k, ChineseText);
WIDTH_BENCHMARK(BM_TextWidthUncached, mixed_row, MixedText);
WIDTH_BENCHMARK(BM_TextWidthCached, mixed_row, MixedText);
WIDTH_BENCHMARK(BM_GlibcWcswidth, mixed_row, MixedText);
// Each measured once per iteration: one text only, and WidthCache emptied.
BENCHMARK_CAPTURE(BM_TextWidthHostile, osc_without_end, OscWithoutEnd)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TextWidthHostile, csi_without_end, CsiWithoutEnd)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TextWidthHostile, osc_per_line, OscPerLine)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
