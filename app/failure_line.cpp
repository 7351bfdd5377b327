#include "app/failure_line.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "util/environment.h"
#include "util/fd.h"

namespace tessaline::app {
namespace {

constexpr std::string_view kMessage = "获取工商银行牌价错误：";
constexpr std::string_view kLineEnd = "\r\n";

// Where the C library looks for time zone files named by a relative TZ,
// unless TZDIR says otherwise; and the zone it reads without TZ.
constexpr const char kZoneDirectory[] = "/usr/share/zoneinfo";
constexpr const char kDefaultZone[] = "/etc/localtime";
// What the C library makes of a zone it cannot use.
constexpr const char kUnusableZone[] = "UTC0";

// The file the C library would read the local time zone from: the one TZ
// names (a leading ':' dropped, a relative name looked up in the zone
// directory), or the default zone without TZ. Empty for an empty TZ (UTC).
std::string TimeZoneFile() {
  const std::optional<std::string> tz = util::EnvironmentValue("TZ");
  if (!tz) return kDefaultZone;
  std::string name = tz->starts_with(':') ? tz->substr(1) : *tz;
  if (name.empty() || name[0] == '/') return name;
  const std::string directory = util::RealEnvironment("TZDIR");
  return (directory.empty() ? std::string(kZoneDirectory) : directory) + "/" + name;
}

// Reading a zone file that is no regular file would block on a FIFO or spin
// on a device; such a zone is taken as one the C library cannot use: UTC.
// A stat does not open the file, so it cannot block.
void KeepTimeZoneReadable() {
  const std::string file = TimeZoneFile();
  struct stat status {};
  if (!file.empty() && ::stat(file.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    ::setenv("TZ", kUnusableZone, 1);
  }
  ::tzset();
}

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
  KeepTimeZoneReadable();
  std::tm local_time{};
  localtime_r(&now, &local_time);
  return FailureLine(error_text, local_time);
}

void WriteFailureLine(std::string_view error_text) {
  util::WriteAll(util::kStandardError, FailureLineAt(error_text, std::time(nullptr)));
}

}  // namespace tessaline::app
