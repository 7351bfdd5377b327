#include "util/time_zone.h"

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "util/environment.h"

namespace tessaline::util {
namespace {

// Where the C library looks for zone files unless TZDIR says otherwise.
constexpr std::string_view kSystemZoneFolder = "/usr/share/zoneinfo";
// The zone it reads without TZ, and the name it reads for an empty TZ.
constexpr const char kDefaultZone[] = "/etc/localtime";
constexpr std::string_view kEmptyTzZone = "Universal";
// Daylight-saving rules for zones that name none.
constexpr std::string_view kDefaultRules = "posixrules";
// UTC, for which the C library opens no file at all ("UTC0" would look for a
// file of that name in TZDIR first).
constexpr const char kUtcFromNoFile[] = ":";

std::string ZoneFolder() {
  const std::string folder = RealEnvironment("TZDIR");
  return folder.empty() ? std::string(kSystemZoneFolder) : folder;
}

// The zone file the C library reads for TZ; nothing for TZ=":".
std::optional<std::string> ZoneFile() {
  const std::optional<std::string> tz = EnvironmentValue("TZ");
  if (!tz) return kDefaultZone;
  std::string_view name = tz->empty() ? kEmptyTzZone : std::string_view(*tz);
  if (name.starts_with(':')) name.remove_prefix(1);
  if (name.empty()) return std::nullopt;
  if (name.starts_with('/')) return std::string(name);
  return ZoneFolder() + "/" + std::string(name);
}

// A stat opens nothing, so it cannot block on what it looks at. What does not
// exist the C library cannot open either.
bool ExistsButIsNoRegularFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}

}  // namespace

void SettleTimeZone() {
  if (const std::optional<std::string> zone = ZoneFile()) {
    const std::string rules = ZoneFolder() + "/" + std::string(kDefaultRules);
    if (ExistsButIsNoRegularFile(*zone) || ExistsButIsNoRegularFile(rules)) {
      ::setenv("TZ", kUtcFromNoFile, 1);
    }
  }
  ::tzset();
}

}  // namespace tessaline::util
