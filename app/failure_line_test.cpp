#include "app/failure_line.h"

#include <gtest/gtest.h>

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

TEST(FailureLine, ClockOutlivesTheYear2038) {
  // A 32-bit time_t would wrap on 2038-01-19; 32-bit builds ask for 64 bits.
  EXPECT_GE(sizeof(std::time_t), 8u);
  EXPECT_EQ(FailureLine("x", Time(2040, 2, 29, 0, 0, 0)),
            "2040/02/29 00:00:00 获取工商银行牌价错误：x\r\n");
}

}  // namespace
}  // namespace tessaline::app
