#include "app/failure_line.h"

#include <cstdio>

#include "util/fd.h"

namespace tessaline::app {
namespace {

constexpr std::string_view kMessage = "获取工商银行牌价错误：";
constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

std::string FailureLine(std::string_view error_text, const std::tm& local_time) {
  // Room for the widest values a struct tm can hold, not only for real dates.
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d ", local_time.tm_year + 1900,
                local_time.tm_mon + 1, local_time.tm_mday, local_time.tm_hour, local_time.tm_min,
                local_time.tm_sec);
  std::string line = stamp;
  line += kMessage;
  line += error_text;
  // The message ends in "\r\n", so the line never needs a line feed of its own.
  line += kLineEnd;
  return line;
}

std::string FailureLineAt(std::string_view error_text, std::time_t now) {
  std::tm local_time{};
  localtime_r(&now, &local_time);
  return FailureLine(error_text, local_time);
}

void WriteFailureLine(std::string_view error_text) {
  util::WriteAll(util::kStandardError, FailureLineAt(error_text, std::time(nullptr)));
}

}  // namespace tessaline::app
