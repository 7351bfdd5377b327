#ifndef TESSALINE_APP_FAILURE_LINE_H_
#define TESSALINE_APP_FAILURE_LINE_H_

#include <ctime>
#include <string>
#include <string_view>

namespace tessaline::app {

// The failure log line for a failed fetch: "YYYY/MM/DD hh:mm:ss ", the fixed
// message, and `error_text` unchanged (line ends included), ending "\r\n".
std::string FailureLine(std::string_view error_text, const std::tm& local_time);

// The failure log line for `error_text` at the instant `now`, stamped with the
// local time of the time zone in force (TZ). A zone whose file is no regular
// file (a FIFO, a device, a folder) would block or spin the reading: it is
// replaced by UTC, in TZ, as a zone the C library cannot use would be.
std::string FailureLineAt(std::string_view error_text, std::time_t now);

// Writes FailureLineAt(error_text, the clock's current time) to standard
// error, in one write.
void WriteFailureLine(std::string_view error_text);

}  // namespace tessaline::app

#endif  // TESSALINE_APP_FAILURE_LINE_H_
