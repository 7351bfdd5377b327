#include "util/byte_buffer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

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

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSALINE_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TESSALINE_ADDRESS_SANITIZER 1
#endif

// AddressSanitizer reserves more address space than any limit leaves room for.
#if defined(__linux__) && !defined(TESSALINE_ADDRESS_SANITIZER)
// Pages that the address-space limit refuses: the mapping fails, and the
// buffer says so instead of ending the process.
TEST(ByteBufferMappedTest, PagesThatCannotBeMappedAreReportedNotFatal) {
  EXPECT_EXIT(
      {
        ByteBuffer buffer(BufferMemory::kMapped);
        const bool small = buffer.Append("kept");
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        // Room for what the process has mapped, and less than a gigabyte more.
        std::FILE* status = std::fopen("/proc/self/statm", "r");
        unsigned long pages = 0;
        if (status == nullptr || std::fscanf(status, "%lu", &pages) != 1) _exit(3);
        std::fclose(status);
        limit.rlim_cur = pages * static_cast<unsigned long>(sysconf(_SC_PAGESIZE)) + (64ul << 20);
        setrlimit(RLIMIT_AS, &limit);
        const bool refused = !buffer.Reserve(std::size_t{1} << 30);
        _exit(small && refused && buffer.view() == "kept" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
#endif

INSTANTIATE_TEST_SUITE_P(Memories, ByteBufferTest,
                         ::testing::Values(BufferMemory::kMapped, BufferMemory::kHeap),
                         [](const ::testing::TestParamInfo<BufferMemory>& param) {
                           return param.param == BufferMemory::kMapped ? "Mapped" : "Heap";
                         });

}  // namespace
}  // namespace tessaline::util
