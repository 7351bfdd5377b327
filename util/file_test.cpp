#include "util/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "tests/support/test_support.h"
#include "util/fd.h"
#include "util/write.h"

namespace tessaline::util {
namespace {

// The file read here, opened for reading without waiting; -1 when it cannot
// be opened.
ScopedFd OpenToRead(const std::string& path) {
  return ScopedFd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

TEST(ReadRegularFileTest, ReadsAtMostTheBytesAskedFor) {
  const testing::ScopedTempDir dir;
  const std::string path = (dir.path() / "file").string();
  std::ofstream(path) << "0123456789";
  struct Case {
    std::size_t max_bytes;
    std::string bytes;
    bool whole;
  };
  const Case cases[] = {
      {100, "0123456789", true},
      {10, "0123456789", true},
      {9, "012345678", false},
      {0, "", false},
  };
  for (const Case& c : cases) {
    const std::optional<FileHead> head = ReadRegularFile(OpenToRead(path).get(), c.max_bytes);
    ASSERT_TRUE(head.has_value()) << c.max_bytes;
    EXPECT_EQ(head->bytes, c.bytes) << c.max_bytes;
    EXPECT_EQ(head->whole, c.whole) << c.max_bytes;
  }
  const std::string empty = (dir.path() / "empty").string();
  std::ofstream(empty).flush();
  const std::optional<FileHead> head = ReadRegularFile(OpenToRead(empty).get(), 0);
  ASSERT_TRUE(head.has_value());
  EXPECT_TRUE(head->whole);
}

// Only what a file says it holds is read: a regular file of a pseudo file
// system whose size is 0 holds nothing, whatever reading it would give (for
// /proc/kmsg, messages taken from the system's log). /proc/self/status is a
// harmless one: of size 0, it reads as many lines.
TEST(ReadRegularFileTest, ReadsNoMoreThanTheFileSaysItHolds) {
  struct stat status {};
  const ScopedFd pseudo = OpenToRead("/proc/self/status");
  ASSERT_TRUE(pseudo.valid());
  ASSERT_EQ(::fstat(pseudo.get(), &status), 0);
  ASSERT_TRUE(S_ISREG(status.st_mode));
  ASSERT_EQ(status.st_size, 0);
  const std::optional<FileHead> head = ReadRegularFile(pseudo.get(), 100);
  ASSERT_TRUE(head.has_value());
  EXPECT_EQ(head->bytes, "");
  EXPECT_TRUE(head->whole);
  // Nothing was taken from it: a read of its own still gets its lines.
  char first[5] = {};
  EXPECT_EQ(::read(pseudo.get(), first, 4), 4);
  EXPECT_STREQ(first, "Name");
}

// Nothing but a regular file is read: a FIFO with a writer ready to feed it
// would otherwise be read like a file, and a device could feed it for ever.
TEST(ReadRegularFileTest, ReadsNothingButARegularFile) {
  const testing::ScopedTempDir dir;
  const std::string fifo = (dir.path() / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const ScopedFd reader = OpenToRead(fifo);
  ASSERT_TRUE(reader.valid());
  const ScopedFd writer(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(writer.valid());
  ASSERT_EQ(::write(writer.get(), "[*]\ntab_width = 3\n", 19), 19);
  EXPECT_FALSE(ReadRegularFile(reader.get(), 100).has_value());
  EXPECT_FALSE(ReadRegularFile(OpenToRead("/dev/zero").get(), 100).has_value());
  EXPECT_FALSE(ReadRegularFile(OpenToRead(dir.path().string()).get(), 100).has_value());
  EXPECT_FALSE(ReadRegularFile(-1, 100).has_value());
}

// Each read of a packet socket ends with its packet: reading three packets
// into one buffer takes three reads, and the end of the input ends reading
// early. A descriptor with nothing ready, which would have to wait, is an
// error, as is one that cannot be read.
TEST(ReadAllTest, GoesOnAfterShortReadsUntilFullOrTheEnd) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
  const ScopedFd ours(fds[0]);
  const ScopedFd theirs(fds[1]);
  std::string buffer(6, '.');
  const auto into = [&buffer](std::size_t size) {
    return std::as_writable_bytes(std::span(buffer).first(size));
  };
  for (const char* packet : {"ab", "cd", "ef", "gh"}) ASSERT_TRUE(WriteAll(theirs.get(), packet));
  EXPECT_EQ(ReadAll(ours.get(), into(6)), 6u);
  EXPECT_EQ(buffer, "abcdef");
  ASSERT_EQ(::fcntl(ours.get(), F_SETFL, O_NONBLOCK), 0);
  EXPECT_EQ(ReadAll(ours.get(), into(1)), 1u);  // a packet's rest is dropped
  EXPECT_EQ(ReadAll(ours.get(), into(1)), std::nullopt);
  ::shutdown(theirs.get(), SHUT_WR);
  EXPECT_EQ(ReadAll(ours.get(), into(6)), 0u);
  EXPECT_EQ(ReadAll(-1, into(6)), std::nullopt);
}

// A read of an empty pipe blocks; a signal whose handler does not ask for
// restarting ends it with EINTR, which is no end of the input: the read goes
// on and gets what the writer sends later. The writer writes only once the
// reader is seen blocked again after the signal: it went back to its read.
TEST(ReadAllTest, GoesOnAfterAnInterruptedRead) {
  EXPECT_EQ(testing::InChild([] {
              int fds[2];
              if (::pipe(fds) != 0) return 100;
              testing::WatchedCall reader;
              bool interrupted = false;
              std::thread writer([&] {
                interrupted = reader.InterruptOnceAsleep();
                WriteAll(fds[1], "abcdef");
                ::close(fds[1]);
              });
              std::string buffer(6, '.');
              std::optional<std::size_t> got;
              reader.Run([&] {
                got = ReadAll(fds[0], std::as_writable_bytes(std::span(buffer)));
                return true;
              });
              writer.join();
              ::close(fds[0]);
              if (!interrupted) return 1;
              return got == 6u && buffer == "abcdef" ? 0 : 2;
            }),
            0);
}

}  // namespace
}  // namespace tessaline::util
