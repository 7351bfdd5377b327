#include "app/failure_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "tests/support/test_support.h"

namespace tessaline::app {
namespace {

std::tm Time(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

TEST(FailureLine, StampsLocalTimeAndEndsInCarriageReturnLineFeed) {
  EXPECT_EQ(FailureLine("Post \"https://x/\": boom", Time(2025, 1, 2, 3, 4, 5)),
            "2025/01/02 03:04:05 获取工商银行牌价错误：Post \"https://x/\": boom\r\n");
  EXPECT_EQ(FailureLine("", Time(2026, 12, 31, 23, 59, 59)),
            "2026/12/31 23:59:59 获取工商银行牌价错误：\r\n");
}

TEST(FailureLine, KeepsTheErrorTextsOwnLineEnds) {
  const std::string body = "{\n  \"code\": 7\n}\n";
  EXPECT_EQ(FailureLine("resp code is 7, body is " + body, Time(2025, 11, 4, 10, 30, 0)),
            "2025/11/04 10:30:00 获取工商银行牌价错误：resp code is 7, body is " + body + "\r\n");
}

// The clock's reading goes through the local time zone: TZ is fixed here so
// the stamp is known. A 32-bit time_t would wrap on 2038-01-19 03:14:08 UTC
// (32-bit builds ask for a 64-bit one).
TEST(FailureLine, StampsTheClockInTheLocalTimeZoneBeyond2038) {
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
    EXPECT_EQ(FailureLineAt("x", static_cast<std::time_t>(c.now)),
              std::string(c.stamp) + " 获取工商银行牌价错误：x\r\n")
        << c.zone << " " << c.now;
  }
  ::tzset();
}

// A TZ naming a FIFO would block the run when the C library reads it; a device
// would spin it. Checked in a child under an alarm, so a fault fails the test
// instead of hanging it.
TEST(FailureLine, ATimeZoneFileThatIsNoRegularFileCountsAsUtc) {
  const testing::ScopedTempDir dir;
  const std::string fifo = (dir.path() / "zone").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& zone : {fifo, ":" + fifo, std::string("/dev/zero")}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::alarm(10);
      ::setenv("TZ", zone.c_str(), 1);
      const bool utc =
          FailureLineAt("x", 86399) == "1970/01/01 23:59:59 获取工商银行牌价错误：x\r\n";
      ::_exit(utc ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << zone << ": status " << status;
  }
}

}  // namespace
}  // namespace tessaline::app
