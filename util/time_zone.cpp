#include "util/time_zone.h"

#include <limits.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <string_view>

namespace tessaline::util {
namespace {

// The name the C library reads for an empty TZ.
constexpr std::string_view kEmptyTzZone = "Universal";
// Daylight-saving rules for zones that name none.
constexpr std::string_view kDefaultRules = "posixrules";
// UTC, for which the C library opens no file at all ("UTC0" would look for a
// file of that name in TZDIR first). Handed to putenv, which keeps it rather
// than a copy: a replaced TZ then costs no memory.
char utc_from_no_file[] = "TZ=:";

// A path built in place: the zone is decided before anything may allocate
// (see DecideTimeZone). A path that does not fit is longer than any the
// kernel opens, so the C library cannot read from it either.
class Path {
 public:
  bool Append(std::string_view part) {
    if (part.size() >= sizeof bytes_ - size_) return false;
    part.copy(bytes_ + size_, part.size());
    size_ += part.size();
    bytes_[size_] = '\0';
    return true;
  }
  const char* c_str() const { return bytes_; }

 private:
  char bytes_[PATH_MAX] = {};
  std::size_t size_ = 0;
};

std::string_view ZoneFolder(const ZoneFileLocations& files) {
  const char* folder = std::getenv("TZDIR");
  return folder == nullptr || *folder == '\0' ? files.zone_folder : folder;
}

// A stat opens nothing, so it cannot block on what it looks at. What does not
// exist the C library cannot open either.
bool ExistsButIsNoRegularFile(const char* path) {
  struct stat status {};
  return ::stat(path, &status) == 0 && !S_ISREG(status.st_mode);
}

// Whether `name` in the zone folder exists and is no regular file.
bool InFolderIsNoRegularFile(const ZoneFileLocations& files, std::string_view name) {
  Path path;
  return path.Append(ZoneFolder(files)) && path.Append("/") && path.Append(name) &&
         ExistsButIsNoRegularFile(path.c_str());
}

// Whether a file the C library would read for the zone could block it: the
// zone file TZ leads to, and the daylight-saving rules. TZ=":" reads none;
// an unset TZ and an empty one lead to different files.
bool ZoneFilesMayBlock(const ZoneFileLocations& files) {
  const char* tz = std::getenv("TZ");
  bool zone_may_block = false;
  if (tz == nullptr) {
    zone_may_block = ExistsButIsNoRegularFile(files.local_zone);
  } else {
    std::string_view name = *tz == '\0' ? kEmptyTzZone : std::string_view(tz);
    if (name.starts_with(':')) name.remove_prefix(1);
    if (name.empty()) return false;
    Path absolute;
    zone_may_block = name.starts_with('/')
                         ? absolute.Append(name) && ExistsButIsNoRegularFile(absolute.c_str())
                         : InFolderIsNoRegularFile(files, name);
  }
  return zone_may_block || InFolderIsNoRegularFile(files, kDefaultRules);
}

}  // namespace

void DecideTimeZone(const ZoneFileLocations& files) noexcept {
  if (ZoneFilesMayBlock(files)) ::putenv(utc_from_no_file);
  ::tzset();
}

}  // namespace tessaline::util
