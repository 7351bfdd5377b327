#include "app/failure_line.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "tests/support/test_support.h"

namespace tessaline::app {
namespace {

// What WriteFailureLineAt writes, read back from a file of its own.
std::string WrittenLine(std::string_view error_text, std::time_t now) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return "(no temporary file)";
  WriteFailureLineAt(::fileno(file), error_text, now);
  std::rewind(file);
  std::string written;
  char buffer[1 << 16];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    written.append(buffer, got);
  }
  std::fclose(file);
  return written;
}

class FailureLineTest : public ::testing::Test {
 protected:
  // The stamp's zone is the one the C library has loaded; fixed here.
  void SetUp() override { ::tzset(); }
  void TearDown() override { ::tzset(); }

  testing::ScopedEnv zone_{"TZ", "UTC0"};
};

TEST_F(FailureLineTest, StampsTheTimeAndEndsInCarriageReturnLineFeed) {
  // 2025-01-02 03:04:05 UTC
  EXPECT_EQ(WrittenLine("Post \"https://x/\": boom", 1735787045),
            "2025/01/02 03:04:05 获取工商银行牌价错误：Post \"https://x/\": boom\r\n");
  EXPECT_EQ(WrittenLine("", 1798761599), "2026/12/31 23:59:59 获取工商银行牌价错误：\r\n");
}

TEST_F(FailureLineTest, KeepsTheErrorTextWholeWithItsOwnLineEnds) {
  const std::string body = "{\n  \"code\": 7\n}\n";
  EXPECT_EQ(WrittenLine("resp code is 7, body is " + body, 0),
            "1970/01/01 00:00:00 获取工商银行牌价错误：resp code is 7, body is " + body + "\r\n");
  // Far more than a pipe or a socket takes in one write.
  std::string large(3 << 20, 'x');
  large[large.size() / 2] = '\n';
  EXPECT_TRUE(WrittenLine(large, 0) ==
              "1970/01/01 00:00:00 获取工商银行牌价错误：" + large + "\r\n");
}

// A packet socket keeps the bounds of each write: the line is one write.
TEST_F(FailureLineTest, IsOneWrite) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
  WriteFailureLineAt(fds[0], "resp code is 1, body is {}\n", 86399);
  char packet[256];
  const ssize_t got = ::recv(fds[1], packet, sizeof packet, MSG_DONTWAIT);
  ASSERT_GT(got, 0);
  EXPECT_EQ(std::string(packet, static_cast<std::size_t>(got)),
            "1970/01/01 23:59:59 获取工商银行牌价错误：resp code is 1, body is {}\n\r\n");
  ::close(fds[0]);
  ::close(fds[1]);
}

// The clock's reading goes through the local time zone. A 32-bit time_t
// would wrap on 2038-01-19 03:14:08 UTC (32-bit builds ask for a 64-bit one).
TEST_F(FailureLineTest, StampsTheLocalTimeBeyond2038) {
  const struct {
    const char* zone;
    std::int64_t now;
    const char* stamp;
  } cases[] = {
      {"UTC0", 0, "1970/01/01 00:00:00"},
      {"CST-8", 1735787045, "2025/01/02 11:04:05"},  // 2025-01-02 03:04:05 UTC
      {"CST-8", 2147483647, "2038/01/19 11:14:07"},  // the last second of 32 bits
      {"CST-8", 2147483648, "2038/01/19 11:14:08"},
      {"UTC0", 4107542399, "2100/02/28 23:59:59"},  // 2100 is no leap year
      {"EST5", 4107542400, "2100/02/28 19:00:00"},
  };
  for (const auto& c : cases) {
    const testing::ScopedEnv zone("TZ", c.zone);
    ::tzset();
    EXPECT_EQ(WrittenLine("x", static_cast<std::time_t>(c.now)),
              std::string(c.stamp) + " 获取工商银行牌价错误：x\r\n")
        << c.zone << " " << c.now;
  }
}

}  // namespace
}  // namespace tessaline::app
