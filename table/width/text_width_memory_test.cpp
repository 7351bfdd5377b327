// TextWidth and ExpandedWidth on long texts: this test program has the
// global allocation functions that count (heap_hooks), and a long text must
// be measured without any copy of it, expanded or not, whether in scratch
// space or kept in WidthCache.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "table/width/tab_width.h"
#include "table/width/testing/width_testing.h"
#include "table/width/text_width.h"
#include "tests/support/heap_hooks.h"

namespace tessaline::width {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
// Far below the texts measured: a few small blocks at most.
constexpr std::size_t kSmallBytes = 64 * 1024;

std::string Repeated(std::string_view piece, std::size_t count) {
  std::string text;
  text.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

TEST(TextWidthMemoryTest, ALongTextIsMeasuredWithoutACopy) {
  SetTabColumnsForTesting(32);
  ApplyWidthSettings({});  // makes WidthCache, empty, before anything is counted
  const std::string han = Repeated("美", kMiB / 3);
  // ESC [ m takes no column, but its presence beside tabs asks for the width
  // of the text as expanded, 32 MiB here.
  const std::string escaped_tabs = "\x1b[m" + std::string(kMiB, kTab);
  const std::string escaped_han = "\x1b[m" + han;
  struct Case {
    const char* name;
    std::size_t (*measure)(std::string_view);
    const std::string& text;
    std::size_t width;
  };
  const Case cases[] = {
      {"TextWidth of Han text", TextWidth, han, 2 * (kMiB / 3)},
      {"TextWidth of escaped Han text", TextWidth, escaped_han, 2 * (kMiB / 3)},
      {"ExpandedWidth of Han text", ExpandedWidth, han, 2 * (kMiB / 3)},
      {"ExpandedWidth of escaped tabs", ExpandedWidth, escaped_tabs, 32 * kMiB},
  };
  for (const Case& c : cases) {
    const std::size_t before = testing::LiveHeapBytes();
    testing::ResetHeapCounts();
    EXPECT_EQ(c.measure(c.text), c.width) << c.name;
    EXPECT_LT(testing::HeapPeak() - before, kSmallBytes) << c.name;
    EXPECT_LT(testing::LiveHeapBytes(), before + kSmallBytes) << c.name << ": a copy was kept";
  }
  SetTabColumnsForTesting(0);
}

// WidthCache keeps texts of up to 1 KiB, and no longer one: measured twice,
// the longer is measured afresh and nothing of it is kept. Texts of
// printable ASCII never go through the cache, so these are of "é".
TEST(TextWidthMemoryTest, OnlyTextsOfUpTo1KiBAreKept) {
  ApplyWidthSettings({});  // makes WidthCache, empty, before anything is counted
  struct Case {
    std::size_t size;
    bool kept;
  };
  for (const Case& c : {Case{1024, true}, Case{1025, false}}) {
    const std::string text = Repeated("é", c.size / 2) + std::string(c.size % 2, 'x');
    ASSERT_EQ(text.size(), c.size);
    const std::size_t before = testing::LiveHeapBytes();
    EXPECT_EQ(TextWidth(text), (c.size + 1) / 2);
    const std::size_t grown = testing::LiveHeapBytes() - before;
    EXPECT_EQ(grown >= c.size, c.kept) << c.size << " bytes, " << grown << " kept";
  }
}

}  // namespace
}  // namespace tessaline::width
