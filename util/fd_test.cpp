#include "util/fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/test_support.h"

namespace tessaline::util {
namespace {

// A pipe holds 64 KiB by default: a 1 MiB text fills a non-blocking one many
// times over while its reader is slow to start.
TEST(WriteAllTest, FinishesOnANonBlockingDescriptorWhoseReaderIsLate) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK), 0);
  std::string text(1 << 20, 'x');
  text.back() = '\n';
  std::string received;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    received = testing::ReadToEndAndClose(fds[0]);
  });
  EXPECT_TRUE(WriteAll(fds[1], text));
  EXPECT_TRUE(WriteAll(fds[1], "last\n"));
  ::close(fds[1]);
  reader.join();
  EXPECT_EQ(received, text + "last\n");
}

TEST(WriteAllTest, ReportsARealError) {
  std::signal(SIGPIPE, SIG_IGN);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  EXPECT_FALSE(WriteAll(fds[1], "nobody reads this\n"));
  ::close(fds[1]);
  EXPECT_FALSE(WriteAll(-1, "no descriptor\n"));
  EXPECT_TRUE(WriteAll(-1, ""));  // nothing to write, nothing to fail
}

std::atomic<int> interruptions{0};
extern "C" void CountInterruption(int) { interruptions.fetch_add(1); }

// A write into a full pipe blocks; a signal whose handler does not ask for
// restarting ends it with EINTR, after which the line must still go out whole.
TEST(WriteAllTest, GoesOnAfterAnInterruptedWrite) {
  struct sigaction action {};
  struct sigaction old {};
  action.sa_handler = CountInterruption;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the blocked write fails with EINTR
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &old), 0);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Fill the pipe, so that the next write blocks before taking a byte.
  ASSERT_EQ(::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK), 0);
  std::size_t filled = 0;
  while (::write(fds[1], "f", 1) == 1) ++filled;
  ASSERT_EQ(::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) & ~O_NONBLOCK), 0);

  const pthread_t writer = ::pthread_self();
  std::string received;
  std::thread reader([&] {
    // Signals until one has surely landed in the blocked write; only then is
    // the pipe drained.
    while (interruptions.load() < 3) {
      ::pthread_kill(writer, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    received = testing::ReadToEndAndClose(fds[0]);
  });
  EXPECT_TRUE(WriteAll(fds[1], "line\n"));
  ::close(fds[1]);
  reader.join();
  ::sigaction(SIGUSR1, &old, nullptr);
  EXPECT_EQ(received, std::string(filled, 'f') + "line\n");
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
    const std::optional<FileHead> head = ReadRegularFile(path.c_str(), c.max_bytes);
    ASSERT_TRUE(head.has_value()) << c.max_bytes;
    EXPECT_EQ(head->bytes, c.bytes) << c.max_bytes;
    EXPECT_EQ(head->whole, c.whole) << c.max_bytes;
  }
  const std::string empty = (dir.path() / "empty").string();
  std::ofstream(empty).flush();
  const std::optional<FileHead> head = ReadRegularFile(empty.c_str(), 0);
  ASSERT_TRUE(head.has_value());
  EXPECT_TRUE(head->whole);
  // A symbolic link to a regular file reads the file.
  const std::string link = (dir.path() / "link").string();
  ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
  ASSERT_TRUE(ReadRegularFile(link.c_str(), 100).has_value());
  EXPECT_EQ(ReadRegularFile(link.c_str(), 100)->bytes, "0123456789");
}

// Nothing but a regular file is read: a FIFO with a writer ready to feed it
// would otherwise be read like a file, and a device could feed it for ever.
TEST(ReadRegularFileTest, ReadsNothingButARegularFile) {
  const testing::ScopedTempDir dir;
  const std::string fifo = (dir.path() / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "[*]\ntab_width = 3\n", 19), 19);
  EXPECT_FALSE(ReadRegularFile(fifo.c_str(), 100).has_value());
  ::close(writer);
  ::close(reader);
  EXPECT_FALSE(ReadRegularFile("/dev/zero", 100).has_value());
  EXPECT_FALSE(ReadRegularFile(dir.path().c_str(), 100).has_value());
  EXPECT_FALSE(ReadRegularFile((dir.path() / "missing").c_str(), 100).has_value());
}

}  // namespace
}  // namespace tessaline::util
