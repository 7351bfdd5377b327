#include "util/byte_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "tests/support/test_support.h"

namespace tessaline::util {
namespace {

class ByteBufferTest : public ::testing::TestWithParam<BufferMemory> {};

std::string Pattern(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i * 7 % 26);
  return text;
}

TEST_P(ByteBufferTest, GrowsPieceByPieceKeepingEveryByte) {
  // Across the sizes where a mapped buffer moves to huge pages.
  const std::string whole = Pattern(std::size_t{5} << 20);
  ByteBuffer buffer(GetParam());
  EXPECT_TRUE(buffer.empty());
  for (std::size_t at = 0; at < whole.size(); at += 4099) {
    ASSERT_TRUE(buffer.Append(std::string_view(whole).substr(at, 4099)));
  }
  EXPECT_EQ(buffer.size(), whole.size());
  EXPECT_TRUE(buffer.view() == whole);
  // A few growths, not one per piece: the capacity at least doubles.
  EXPECT_LT(buffer.capacity(), 2 * whole.size() + (std::size_t{2} << 20));
}

TEST_P(ByteBufferTest, WrittenInPlaceThroughItsSpareRoom) {
  ByteBuffer buffer(GetParam());
  ASSERT_TRUE(buffer.Append("head:"));
  ASSERT_TRUE(buffer.Reserve(6));
  ASSERT_GE(buffer.spare().size(), 6u);
  std::memcpy(buffer.spare().data(), "tail!!", 6);
  buffer.Commit(4);
  EXPECT_EQ(buffer.view(), "head:tail");
  buffer.Clear();
  EXPECT_TRUE(buffer.empty());
  EXPECT_GE(buffer.capacity(), 9u);
}

TEST_P(ByteBufferTest, GrowsNoFurtherThanAskedWhileThatIsRoom) {
  ByteBuffer buffer(GetParam());
  ASSERT_TRUE(buffer.Reserve(100'000, 150'000));
  EXPECT_GE(buffer.capacity(), 100'000u);
  buffer.Commit(100'000);
  // Doubling would give 200,000; 150,000 is room enough for 40,000 more.
  ASSERT_TRUE(buffer.Reserve(40'000, 150'000));
  EXPECT_LE(buffer.capacity(), 150'000u + 4096);
  // More than `most` allows is still had when asked for.
  ASSERT_TRUE(buffer.Reserve(60'000, 150'000));
  EXPECT_GE(buffer.capacity(), 160'000u);
}

TEST_P(ByteBufferTest, PrependsWithOrWithoutRoom) {
  for (const std::size_t room : {std::size_t{0}, std::size_t{64}}) {
    ByteBuffer buffer(GetParam());
    ASSERT_TRUE(buffer.Append("body"));
    ASSERT_TRUE(buffer.Reserve(buffer.capacity() - buffer.size() + room));
    ASSERT_TRUE(buffer.Prepend("head "));
    EXPECT_EQ(buffer.view(), "head body") << room;
  }
  ByteBuffer empty(GetParam());
  ASSERT_TRUE(empty.Prepend("only"));
  EXPECT_EQ(empty.view(), "only");
}

TEST_P(ByteBufferTest, MovingKeepsTheBytesWhereTheyAre) {
  ByteBuffer buffer(GetParam());
  ASSERT_TRUE(buffer.Append(Pattern(100'000)));
  const char* where = buffer.data();
  ByteBuffer moved(std::move(buffer));
  EXPECT_EQ(moved.data(), where);
  EXPECT_EQ(moved.view(), Pattern(100'000));
  // The buffer moved from is empty, and can be used again.
  EXPECT_TRUE(buffer.empty());  // NOLINT(bugprone-use-after-move): defined as empty
  ASSERT_TRUE(buffer.Append("again"));
  EXPECT_EQ(buffer.view(), "again");
  moved = std::move(buffer);
  EXPECT_EQ(moved.view(), "again");
}

TEST_P(ByteBufferTest, MemoryThatCannotBeHadLeavesTheBufferAsItWas) {
  ByteBuffer buffer(GetParam());
  ASSERT_TRUE(buffer.Append("kept"));
  // Larger than any object may be.
  const std::size_t impossible = std::numeric_limits<std::size_t>::max() / 2 + 1;
  EXPECT_FALSE(buffer.Reserve(impossible));
  EXPECT_FALSE(buffer.Reserve(std::numeric_limits<std::size_t>::max()));
  EXPECT_EQ(buffer.view(), "kept");
  ASSERT_TRUE(buffer.Append("!"));
  EXPECT_EQ(buffer.view(), "kept!");
}

// Pages that the address-space limit refuses: the mapping fails, and the
// buffer says so instead of ending the process.
TEST(ByteBufferMappedTest, PagesThatCannotBeMappedAreReportedNotFatal) {
  const int status = testing::InChild([] {
    ByteBuffer buffer(BufferMemory::kMapped);
    if (!buffer.Append("kept")) return 1;
    if (!testing::LimitAddressSpace(std::size_t{64} << 20)) return testing::kNoAddressSpaceLimit;
    if (buffer.Reserve(std::size_t{1} << 30)) return 2;
    return buffer.view() == "kept" ? 0 : 3;
  });
  if (status == testing::kNoAddressSpaceLimit)
    GTEST_SKIP() << "no ceiling on address space holds here";
  EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(Memories, ByteBufferTest,
                         ::testing::Values(BufferMemory::kMapped, BufferMemory::kHeap),
                         [](const ::testing::TestParamInfo<BufferMemory>& param) {
                           return param.param == BufferMemory::kMapped ? "Mapped" : "Heap";
                         });

}  // namespace
}  // namespace tessaline::util
