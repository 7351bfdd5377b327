#include "util/time_zone.h"

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "util/environment.h"

namespace tessaline::util {
namespace {

// The name the C library reads for an empty TZ.
constexpr std::string_view kEmptyTzZone = "Universal";
// Daylight-saving rules for zones that name none.
constexpr std::string_view kDefaultRules = "posixrules";
// UTC, for which the C library opens no file at all ("UTC0" would look for a
// file of that name in TZDIR first).
constexpr const char kUtcFromNoFile[] = ":";

std::string ZoneFolder(const ZoneFileLocations& files) {
  const std::string folder = RealEnvironment("TZDIR");
  return folder.empty() ? std::string(files.zone_folder) : folder;
}

// The zone file the C library reads for TZ; nothing for TZ=":". An unset TZ
// and an empty one lead to different files.
std::optional<std::string> ZoneFile(const ZoneFileLocations& files) {
  const std::optional<std::string> tz = EnvironmentValue("TZ");
  if (!tz) return files.local_zone;
  std::string_view name = tz->empty() ? kEmptyTzZone : std::string_view(*tz);
  if (name.starts_with(':')) name.remove_prefix(1);
  if (name.empty()) return std::nullopt;
  if (name.starts_with('/')) return std::string(name);
  return ZoneFolder(files) + "/" + std::string(name);
}

// A stat opens nothing, so it cannot block on what it looks at. What does not
// exist the C library cannot open either.
bool ExistsButIsNoRegularFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}

// Whether a file the C library would read for the zone could block it. One
// left unchecked for want of memory may: the failure line that reports the
// shortage converts a time.
bool ZoneFilesMayBlock(const ZoneFileLocations& files) noexcept {
  try {
    const std::optional<std::string> zone = ZoneFile(files);
    if (!zone) return false;
    const std::string rules = ZoneFolder(files) + "/" + std::string(kDefaultRules);
    return ExistsButIsNoRegularFile(*zone) || ExistsButIsNoRegularFile(rules);
  } catch (const std::bad_alloc&) {
    return true;
  }
}

}  // namespace

void DecideTimeZone(const ZoneFileLocations& files) noexcept {
  if (ZoneFilesMayBlock(files)) ::setenv("TZ", kUtcFromNoFile, 1);
  ::tzset();
}

}  // namespace tessaline::util
