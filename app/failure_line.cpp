#include "app/failure_line.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "util/fd.h"
#include "util/write.h"

namespace tessaline::app {
namespace {

constexpr std::string_view kMessage = "获取工商银行牌价错误：";
// The message ends in "\r\n", so the line never needs a line feed of its own.
constexpr std::string_view kLineEnd = "\r\n";

// The stamp and the message, formatted into a buffer of fixed size.
struct LineHead {
  // Room for the widest values a struct tm can hold, not only for real dates.
  char bytes[128];
  std::size_t size = 0;
};

LineHead HeadAt(std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  LineHead head;
  const int length =
      std::snprintf(head.bytes, sizeof head.bytes, "%04d/%02d/%02d %02d:%02d:%02d %.*s",
                    local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                    local.tm_min, local.tm_sec, static_cast<int>(kMessage.size()), kMessage.data());
  head.size = static_cast<std::size_t>(std::clamp(length, 0, int{sizeof head.bytes} - 1));
  return head;
}

}  // namespace

void WriteFailureLineAt(int fd, std::string_view error_text, std::time_t now) {
  const LineHead head = HeadAt(now);
  const std::string_view pieces[] = {std::string_view(head.bytes, head.size), error_text, kLineEnd};
  util::WriteAllGathered(fd, pieces);
}

void WriteFailureLine(std::string_view error_text) {
  WriteFailureLineAt(util::kStandardError, error_text, std::time(nullptr));
}

}  // namespace tessaline::app
