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

#include "tests/support/test_support.h"
#include "util/fd.h"
#include "util/write.h"

namespace tessaline::util {
namespace {

// Every read below closes what it opened: as many descriptors are open at the
// end as at the start.
TEST(ReadRegularFileTest, ReadsAtMostTheBytesAskedFor) {
  const int open_before = testing::OpenDescriptorCount();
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
    const std::optional<FileHead> head = ReadRegularFileAt(AT_FDCWD, path.c_str(), c.max_bytes);
    ASSERT_TRUE(head.has_value()) << c.max_bytes;
    EXPECT_EQ(head->bytes, c.bytes) << c.max_bytes;
    EXPECT_EQ(head->whole, c.whole) << c.max_bytes;
  }
  const std::string empty = (dir.path() / "empty").string();
  std::ofstream(empty).flush();
  const std::optional<FileHead> head = ReadRegularFileAt(AT_FDCWD, empty.c_str(), 0);
  ASSERT_TRUE(head.has_value());
  EXPECT_TRUE(head->whole);
  // A symbolic link to a regular file reads the file; a name is looked up in
  // the directory given.
  ASSERT_EQ(::symlink(path.c_str(), (dir.path() / "link").c_str()), 0);
  {
    const ScopedFd directory(::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const std::optional<FileHead> linked = ReadRegularFileAt(directory.get(), "link", 100);
    ASSERT_TRUE(linked.has_value());
    EXPECT_EQ(linked->bytes, "0123456789");
  }
  EXPECT_EQ(testing::OpenDescriptorCount(), open_before);
}

// Nothing but a regular file is read: a FIFO with a writer ready to feed it
// would otherwise be read like a file, and a device could feed it for ever.
TEST(ReadRegularFileTest, ReadsNothingButARegularFile) {
  const int open_before = testing::OpenDescriptorCount();
  const testing::ScopedTempDir dir;
  const std::string fifo = (dir.path() / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "[*]\ntab_width = 3\n", 19), 19);
  EXPECT_FALSE(ReadRegularFileAt(AT_FDCWD, fifo.c_str(), 100).has_value());
  ::close(writer);
  ::close(reader);
  EXPECT_FALSE(ReadRegularFileAt(AT_FDCWD, "/dev/zero", 100).has_value());
  EXPECT_FALSE(ReadRegularFileAt(AT_FDCWD, dir.path().c_str(), 100).has_value());
  EXPECT_FALSE(ReadRegularFileAt(AT_FDCWD, (dir.path() / "missing").c_str(), 100).has_value());
  EXPECT_EQ(testing::OpenDescriptorCount(), open_before);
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

}  // namespace
}  // namespace tessaline::util
