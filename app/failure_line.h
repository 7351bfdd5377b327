#ifndef TESSALINE_APP_FAILURE_LINE_H_
#define TESSALINE_APP_FAILURE_LINE_H_

#include <ctime>
#include <string_view>

namespace tessaline::app {

// Writes the failure log line to `fd`: "YYYY/MM/DD hh:mm:ss " in the local
// time of `now`, the fixed message "获取工商银行牌价错误：", `error_text`
// unchanged (line ends included), and "\r\n". One write when the descriptor
// takes the line whole; after a short write the rest follows. Allocates
// nothing and copies nothing of `error_text`, so that it also reports running
// out of memory, and an error text as large as the answer's body. The local
// time zone is the one the C library has loaded (see util::DecideTimeZone).
void WriteFailureLineAt(int fd, std::string_view error_text, std::time_t now);

// WriteFailureLineAt to standard error, at the clock's current time.
void WriteFailureLine(std::string_view error_text);

}  // namespace tessaline::app

#endif  // TESSALINE_APP_FAILURE_LINE_H_
