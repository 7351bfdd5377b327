#ifndef TESSALINE_UTIL_TIME_ZONE_H_
#define TESSALINE_UTIL_TIME_ZONE_H_

namespace tessaline::util {

// Where the C library finds the zone files it reads.
struct ZoneFileLocations {
  const char* local_zone;   // the zone it reads when TZ is unset
  const char* zone_folder;  // where relative zone names are, unless TZDIR names another
};

// The C library's own locations.
inline constexpr ZoneFileLocations kSystemZoneFiles = {"/etc/localtime", "/usr/share/zoneinfo"};

// Decides the local time zone and has the C library load it (tzset), once,
// before anything converts a time: a TLS handshake does, and so does the
// failure line's stamp. Call it before any library starts. `files` says
// where the C library looks; only tests pass other places.
//
// A zone file that is no regular file would block the first conversion for
// ever (a FIFO) or feed it without end (a device). The files checked are
// every one the C library may read for the zone: the one TZ names (a leading
// ':' dropped; a relative name under TZDIR, or under the zone folder when
// TZDIR is unset or empty; "Universal" there for an empty TZ; the local zone
// file when TZ is unset), and "posixrules" in that folder, where the C
// library looks up the daylight-saving rules of a zone that names none
// (TZ=EST5EDT, or a zone file whose closing rule names none). When one of
// them exists and is no regular file, the zone is UTC: TZ becomes ":", for
// which the C library reads no file. TZDIR stays as it was, since the C
// library may look in it again for posixrules when it converts a time.
// The check allocates nothing (a path too long for its buffer is too long
// for the C library to open) and nothing here throws, so the zone is decided
// even when memory is too short for anything else, before a failure is
// stamped.
void DecideTimeZone(const ZoneFileLocations& files = kSystemZoneFiles) noexcept;

}  // namespace tessaline::util

#endif  // TESSALINE_UTIL_TIME_ZONE_H_
