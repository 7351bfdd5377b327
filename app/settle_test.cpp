#include "app/settle.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <netdb.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>

#include "app/entry.h"
#include "tests/support/test_support.h"

namespace tessaline::app {
namespace {

bool IsCharacterDevice(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && S_ISCHR(status.st_mode);
}

TEST(SettleProcessTest, ClosedStandardDescriptorsAreTakenFirst) {
  EXPECT_EQ(testing::InChild([] {
              ::close(0);
              ::close(1);
              ::close(2);
              if (SettleProcess() != Settled::kYes) return 1;
              return IsCharacterDevice(0) && IsCharacterDevice(1) && IsCharacterDevice(2) ? 0 : 2;
            }),
            0);
}

// A closed standard descriptor that cannot be filled (the process may have
// no descriptor beyond 0 and 1) ends the run at once, with status 0: the
// about screen asked for never reaches standard output, and nothing after the
// descriptors is settled (the signal dispositions, the zone and the
// environment stay as inherited). No socket could be had either way.
TEST(SettleProcessTest, AStandardDescriptorLeftClosedEndsTheRunUnheard) {
  const testing::ScopedTempDir dir;
  const std::string fifo = (dir.path() / "zone").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  int output[2];
  ASSERT_EQ(::pipe(output), 0);
  const ProgramSettings settings = {.quote_endpoint = "https://127.0.0.1:9/",
                                    .web_origin = "https://127.0.0.1:9",
                                    .root_bundle = "",
                                    .about = {"https://tessaline.example/", "1", "a@b.example"}};
  const int status = testing::InChild([&] {
    ::dup2(output[1], 1);
    ::close(output[0]);
    ::close(output[1]);
    ::close(0);
    ::close(2);
    ::setenv("TZ", fifo.c_str(), 1);
    ::setenv("GCONV_PATH", dir.path().c_str(), 1);
    ::setenv("SSLKEYLOGFILE", (dir.path() / "keys").c_str(), 1);
    std::signal(SIGPIPE, SIG_DFL);
    const rlimit two = {2, 2};
    if (::setrlimit(RLIMIT_NOFILE, &two) != 0) return 1;
    char name[] = "tessaline";
    char author[] = "-author";
    char* argv[] = {name, author, nullptr};
    if (Main(2, argv, settings) != 0) return 2;
    if (::fcntl(2, F_GETFD) != -1) return 3;
    if (std::signal(SIGPIPE, SIG_DFL) != SIG_DFL) return 4;
    const char* tz = std::getenv("TZ");
    if (tz == nullptr || tz != fifo) return 5;
    if (std::getenv("GCONV_PATH") == nullptr) return 6;
    // Removed only when the transport starts.
    return std::getenv("SSLKEYLOGFILE") != nullptr ? 0 : 7;
  });
  ::close(output[1]);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(testing::ReadToEndAndClose(output[0]), "");
}

// Writes past the file-size limit and into a pipe nobody reads fail; neither
// ends the run by a signal (SIGXFSZ, SIGPIPE).
TEST(SettleProcessTest, AFailedWriteEndsNoRun) {
  const testing::ScopedTempDir dir;
  const std::string file = (dir.path() / "out").string();
  EXPECT_EQ(testing::InChild([&] {
              if (SettleProcess() != Settled::kYes) return 1;
              const rlimit limit = {16, 16};
              if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
              const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
              if (::write(fd, "0123456789abcdef", 16) != 16) return 3;
              if (::write(fd, "beyond", 6) >= 0 || errno != EFBIG) return 4;
              int fds[2];
              if (::pipe(fds) != 0) return 5;
              ::close(fds[0]);
              return ::write(fds[1], "x", 1) < 0 && errno == EPIPE ? 0 : 6;
            }),
            0);
}

// A handshake converts a time as soon as the libraries run; the zone it
// would read from a FIFO is decided as UTC before.
TEST(SettleProcessTest, TheTimeZoneIsDecidedBeforeAnyTimeIsConverted) {
  const testing::ScopedTempDir dir;
  const std::string fifo = (dir.path() / "zone").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(testing::InChild([&] {
              ::setenv("TZ", fifo.c_str(), 1);
              if (SettleProcess() != Settled::kYes) return 1;
              const std::time_t now = 86399;
              std::tm utc{};
              std::tm local{};
              ::gmtime_r(&now, &utc);
              ::localtime_r(&now, &local);
              return local.tm_hour == 23 ? 0 : 2;
            }),
            0);
}

// Each of these names a file the C library reads on the program's behalf: a
// FIFO there blocked the run for ever. Looking up a host reads the resolver's
// host.conf; a redirect to a host name that is not ASCII loads the
// character-set converters. Other variables stay.
TEST(SettleProcessTest, RemovesTheVariablesThatNameFilesOfTheCLibrary) {
  const testing::ScopedTempDir dir;
  const std::string fifo = (dir.path() / "gconv-modules").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(testing::InChild([&] {
              ::setenv("GCONV_PATH", dir.path().c_str(), 1);
              ::setenv("RESOLV_HOST_CONF", fifo.c_str(), 1);
              ::setenv("HOSTALIASES", fifo.c_str(), 1);
              ::setenv("TZDIR", dir.path().c_str(), 1);
              ::setenv("TESSALINE_EAST_ASIAN", "1", 1);
              // Bounds a lookup that asks a name server, where localhost is
              // not in /etc/hosts.
              ::setenv("RES_OPTIONS", "timeout:1 attempts:1", 1);
              if (SettleProcess() != Settled::kYes) return 1;
              for (const char* name : {"GCONV_PATH", "RESOLV_HOST_CONF", "HOSTALIASES"}) {
                if (std::getenv(name) != nullptr) return 2;
              }
              if (std::getenv("TZDIR") == nullptr) return 3;
              if (std::getenv("TESSALINE_EAST_ASIAN") == nullptr) return 4;
              const iconv_t converter = ::iconv_open("UTF-8", "ANSI_X3.4-1968");
              if (converter != reinterpret_cast<iconv_t>(-1)) ::iconv_close(converter);
              addrinfo* found = nullptr;
              if (::getaddrinfo("localhost", "443", nullptr, &found) == 0) ::freeaddrinfo(found);
              return 0;
            }),
            0);
}

}  // namespace
}  // namespace tessaline::app
