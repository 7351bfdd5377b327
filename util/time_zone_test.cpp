#include "util/time_zone.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "tests/support/test_support.h"

namespace tessaline::util {
namespace {

// 1970-01-01 23:00:00 UTC: its local hour tells the zone's offset.
constexpr std::time_t kLateOnTheFirstDay = 23 * 3600;
constexpr int kUtc = 23;
constexpr int kUtcPlus8 = 7;

void PutBigEndian(std::string& out, std::uint64_t value, int bytes) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
    out += static_cast<char>((value >> shift) & 0xff);
  }
}

// A zone file (TZif version 2, RFC 8536) with one transition, at 0, into one
// local time type of `offset` seconds east of UTC, and `footer` as the rule
// for the times after it.
std::string ZoneFile(std::int32_t offset, std::string_view footer) {
  std::string file;
  for (const int time_size : {4, 8}) {
    file += "TZif2";
    file.append(15, '\0');
    // isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt
    for (const unsigned count : {0u, 0u, 0u, 1u, 1u, 4u}) PutBigEndian(file, count, 4);
    PutBigEndian(file, 0, time_size);  // the transition, at time 0
    file += '\0';                      // into type 0
    PutBigEndian(file, static_cast<std::uint32_t>(offset), 4);
    file += '\0';  // not daylight-saving time
    file += '\0';  // its abbreviation starts at 0
    file.append("ZZZ", 4);
  }
  file += '\n';
  file += footer;
  file += '\n';
  return file;
}

void Write(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The surroundings a zone is decided in: TZ and TZDIR (nothing: unset), and
// where the C library's own files are.
struct Surroundings {
  std::optional<std::string> tz;
  std::optional<std::string> tzdir;
  ZoneFileLocations files = kSystemZoneFiles;
};

std::string Describe(const Surroundings& s) {
  return "TZ=" + s.tz.value_or("(unset)") + " TZDIR=" + s.tzdir.value_or("(unset)") +
         " local zone " + s.files.local_zone + ", zone folder " + s.files.zone_folder;
}

struct Decided {
  // The local hour of kLateOnTheFirstDay; more than 23 when the child did not
  // finish (128 + the signal: the C library blocked on a file), -1 without a
  // child.
  int local_hour = -1;
  std::optional<std::string> tz;  // TZ as decided; nothing: unset
};

// Decides the zone in a child, then converts a time as a TLS handshake would
// (to UTC) and as the failure line does (to local time).
Decided DecideInChild(const Surroundings& s) {
  int tz_pipe[2];
  if (::pipe(tz_pipe) != 0) return {};
  Decided decided;
  decided.local_hour = testing::InChild([&] {
    ::close(tz_pipe[0]);
    if (s.tz) ::setenv("TZ", s.tz->c_str(), 1);
    if (!s.tz) ::unsetenv("TZ");
    if (s.tzdir) ::setenv("TZDIR", s.tzdir->c_str(), 1);
    if (!s.tzdir) ::unsetenv("TZDIR");
    DecideTimeZone(s.files);
    // "=" and the value when TZ is set, nothing when it is unset.
    if (const char* tz = std::getenv("TZ")) {
      const std::string told = std::string("=") + tz;
      if (::write(tz_pipe[1], told.data(), told.size()) != static_cast<ssize_t>(told.size())) {
        return 101;
      }
    }
    ::close(tz_pipe[1]);
    std::tm utc{};
    std::tm local{};
    ::gmtime_r(&kLateOnTheFirstDay, &utc);
    if (::localtime_r(&kLateOnTheFirstDay, &local) == nullptr) return 100;
    return local.tm_hour;
  });
  ::close(tz_pipe[1]);
  const std::string told = testing::ReadToEndAndClose(tz_pipe[0]);
  if (!told.empty()) decided.tz = told.substr(1);
  return decided;
}

int LocalHourInChild(std::optional<std::string> tz, std::optional<std::string> tzdir) {
  return DecideInChild({std::move(tz), std::move(tzdir)}).local_hour;
}

class DecideTimeZoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    ASSERT_EQ(::mkdir(Folder("fifo-rules").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(Folder("zones").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo(Folder("fifo-rules/posixrules").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(Folder("zones/Fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(Folder("zones/Universal").c_str(), 0600), 0);
    Write(Folder("zones/Plus8"), ZoneFile(8 * 3600, "<+08>-8"));
    Write(Folder("fifo-rules/Plus8"), ZoneFile(8 * 3600, "<+08>-8"));
    // A closing rule with daylight-saving time but no rules for it sends the
    // C library to posixrules when it converts a time, not when it loads.
    Write(Folder("fifo-rules/Eastern"), ZoneFile(-5 * 3600, "EST5EDT"));
  }

  std::string Folder(std::string_view name) const { return (dir_.path() / name).string(); }

 private:
  testing::ScopedTempDir dir_;
};

TEST_F(DecideTimeZoneTest, AZoneWhoseFilesAreRegularIsKept) {
  const std::string zones = Folder("zones");
  EXPECT_EQ(LocalHourInChild("CST-8", zones), kUtcPlus8);
  EXPECT_EQ(LocalHourInChild("UTC0", std::nullopt), kUtc);
  EXPECT_EQ(LocalHourInChild(":", zones), kUtc);
  // A relative name is looked up under TZDIR, an absolute one where it is.
  EXPECT_EQ(LocalHourInChild("Plus8", zones), kUtcPlus8);
  EXPECT_EQ(LocalHourInChild(":Plus8", zones), kUtcPlus8);
  EXPECT_EQ(LocalHourInChild(Folder("zones/Plus8"), std::nullopt), kUtcPlus8);
}

// Each would block the C library for ever (a FIFO) or feed it without end (a
// device) before the zone is decided.
TEST_F(DecideTimeZoneTest, AZoneWithAFileThatIsNoRegularFileIsUtc) {
  const std::string zones = Folder("zones");
  const std::string fifo_rules = Folder("fifo-rules");
  std::string colon_fifo = ":";
  colon_fifo += Folder("zones/Fifo");
  const struct {
    std::optional<std::string> tz;
    std::optional<std::string> tzdir;
  } cases[] = {
      {Folder("zones/Fifo"), std::nullopt},
      {colon_fifo, std::nullopt},
      {"/dev/zero", std::nullopt},
      {"Fifo", zones},  // only TZDIR leads to the FIFO
      {"", zones},      // an empty TZ reads "Universal"
      {"EST5EDT", fifo_rules},
      {"Eastern", fifo_rules},
      {"Plus8", fifo_rules},
      {std::nullopt, fifo_rules},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LocalHourInChild(c.tz, c.tzdir), kUtc)
        << "TZ=" << c.tz.value_or("(unset)") << " TZDIR=" << c.tzdir.value_or("(unset)");
  }
}

// The C library reads the local zone file (/etc/localtime) when TZ is unset,
// "Universal" in the zone folder when TZ is empty, and the zone folder when
// TZDIR is unset or empty; each is checked where the C library will look, and
// one that is no regular file makes the zone UTC (TZ=":"). A zone whose files
// are regular is left as it was.
TEST_F(DecideTimeZoneTest, ChecksTheFilesTheCLibraryReadsWithoutTzOrTzdir) {
  const std::string zones = Folder("zones");
  const std::string fifo = Folder("zones/Fifo");
  const std::string plus8 = Folder("zones/Plus8");
  const char* const system = kSystemZoneFiles.zone_folder;
  const struct {
    Surroundings surroundings;
    std::optional<std::string> tz;
  } cases[] = {
      // TZ unset: the local zone file, wherever TZDIR points.
      {{std::nullopt, std::nullopt, {fifo.c_str(), system}}, ":"},
      {{std::nullopt, zones, {fifo.c_str(), system}}, ":"},
      // An unset TZ is not an empty one: "Universal", a FIFO, is not read.
      {{std::nullopt, zones, {plus8.c_str(), system}}, std::nullopt},
      // TZ empty: "Universal" under TZDIR, or under the zone folder.
      {{"", zones, {plus8.c_str(), system}}, ":"},
      {{"", std::nullopt, {plus8.c_str(), zones.c_str()}}, ":"},
      // A relative name with TZDIR unset or empty: the zone folder.
      {{"Fifo", std::nullopt, {plus8.c_str(), zones.c_str()}}, ":"},
      {{"Fifo", "", {plus8.c_str(), zones.c_str()}}, ":"},
      {{"Plus8", "", {fifo.c_str(), zones.c_str()}}, "Plus8"},
  };
  for (const auto& c : cases) {
    const Decided decided = DecideInChild(c.surroundings);
    EXPECT_EQ(decided.tz, c.tz) << Describe(c.surroundings);
    if (c.tz == ":") {
      EXPECT_EQ(decided.local_hour, kUtc) << Describe(c.surroundings);
    }
  }
}

// Where memory is short from the start, the zone is still decided, and from
// the files alone: with the heap used up, a regular zone file is kept and a
// FIFO still makes the zone UTC. The TZ decided is what the child exits with.
TEST_F(DecideTimeZoneTest, DecidesWithTheHeapUsedUp) {
  const std::string plus8 = Folder("zones/Plus8");
  const std::string fifo = Folder("zones/Fifo");
  constexpr int kKept = 0;
  constexpr int kUtcFromNoFile = 1;
  constexpr int kOther = 2;
  for (const std::string& zone : {plus8, fifo}) {
    const int status = testing::InChild([&]() -> int {
      ::setenv("TZ", zone.c_str(), 1);
      ::unsetenv("TZDIR");
      if (!testing::LimitAddressSpace(std::size_t{1} << 20)) return testing::kNoAddressSpaceLimit;
      // Blocks down to the smallest, linked through their first bytes.
      void* used = nullptr;
      for (std::size_t size = 1024; size >= sizeof used; size /= 2) {
        while (void* block = std::malloc(size)) {
          *static_cast<void**>(block) = used;
          used = block;
        }
      }
      DecideTimeZone();
      const std::string_view tz = std::getenv("TZ");
      return tz == zone ? kKept : tz == ":" ? kUtcFromNoFile : kOther;
    });
    if (status == testing::kNoAddressSpaceLimit)
      GTEST_SKIP() << "no ceiling on address space holds here";
    EXPECT_EQ(status, zone == fifo ? kUtcFromNoFile : kKept) << zone;
  }
}

}  // namespace
}  // namespace tessaline::util
