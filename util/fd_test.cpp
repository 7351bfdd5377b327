#include "util/fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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

// A packet socket keeps the bounds of each write: what one read gets is what
// one system call wrote.
TEST(WriteAllGatheredTest, WritesThePiecesInOneCallWhenTheyFit) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
  const std::string_view pieces[] = {"2025/01/02 ", "", "message", "\r\n"};
  EXPECT_TRUE(WriteAllGathered(fds[0], pieces));
  char packet[64];
  EXPECT_EQ(std::string_view(packet, static_cast<std::size_t>(
                                         ::recv(fds[1], packet, sizeof packet, MSG_DONTWAIT))),
            "2025/01/02 message\r\n");
  EXPECT_TRUE(WriteAllGathered(fds[0], {}));  // nothing to write, nothing to fail
  EXPECT_LT(::recv(fds[1], packet, sizeof packet, MSG_DONTWAIT), 0);  // and nothing written
  ::close(fds[0]);
  ::close(fds[1]);
}

// A 1 MiB piece does not fit into a pipe at once: the write goes on where the
// last call stopped, inside a piece or at its end.
TEST(WriteAllGatheredTest, GoesOnAfterAShortWrite) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK), 0);
  std::string big(1 << 20, 'x');
  for (std::size_t i = 0; i < big.size(); i += 4093) big[i] = static_cast<char>('a' + i % 26);
  const std::string_view pieces[] = {"head ", big, "\r\n", std::string_view(big).substr(0, 65536),
                                     "end"};
  std::string received;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    received = testing::ReadToEndAndClose(fds[0]);
  });
  EXPECT_TRUE(WriteAllGathered(fds[1], pieces));
  ::close(fds[1]);
  reader.join();
  EXPECT_TRUE(received == "head " + big + "\r\n" + big.substr(0, 65536) + "end");
}

TEST(WriteAllGatheredTest, ReportsARealErrorAndTooManyPieces) {
  std::signal(SIGPIPE, SIG_IGN);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string_view line[] = {"nobody ", "reads this\n"};
  const std::string_view too_many[kMaxGatheredPieces + 1] = {"x"};
  EXPECT_FALSE(WriteAllGathered(fds[1], too_many));
  ::close(fds[0]);
  EXPECT_FALSE(WriteAllGathered(fds[1], line));
  ::close(fds[1]);
  EXPECT_FALSE(WriteAllGathered(-1, line));
}

bool IsOfType(int fd, mode_t type) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && (status.st_mode & S_IFMT) == type;
}

// The child reports by its exit status: 0 when all is as it should be, or the
// number of the first check that failed.
TEST(OpenClosedStandardDescriptorsTest, TakesEveryClosedOneAndLeavesTheOpenOnes) {
  int output[2];
  ASSERT_EQ(::pipe(output), 0);
  const int status = testing::InChild([&] {
    ::dup2(output[1], 1);
    ::close(0);
    ::close(2);
    if (!OpenClosedStandardDescriptors()) return 1;
    if (!IsOfType(0, S_IFCHR) || !IsOfType(2, S_IFCHR)) return 2;
    // A descriptor opened later gets a number above the standard ones.
    const int later = ::open(kNullDevice, O_RDONLY);
    if (later <= 2) return 3;
    // The open one is untouched: standard output still reaches the parent.
    if (!WriteAll(1, "still the pipe\n")) return 4;
    return WriteAll(2, "lost\n") ? 0 : 5;
  });
  ::close(output[1]);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(testing::ReadToEndAndClose(output[0]), "still the pipe\n");

  EXPECT_EQ(testing::InChild([] {
              ::close(0);
              ::close(1);
              ::close(2);
              if (!OpenClosedStandardDescriptors()) return 1;
              return IsOfType(0, S_IFCHR) && IsOfType(1, S_IFCHR) && IsOfType(2, S_IFCHR) ? 0 : 2;
            }),
            0);
}

// Without a usable null device (none there, or a FIFO in its place, which
// would block a writer once full) the closed descriptors still get taken, by
// sockets whose writes fail at once.
TEST(OpenClosedStandardDescriptorsTest, TakesThemEvenWithoutANullDevice) {
  const testing::ScopedTempDir dir;
  const std::string fifo = (dir.path() / "null").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& device : {fifo, (dir.path() / "missing").string()}) {
    EXPECT_EQ(testing::InChild([&] {
                ::close(1);
                ::close(2);
                if (!OpenClosedStandardDescriptors(device.c_str())) return 1;
                if (!IsOfType(1, S_IFSOCK) || !IsOfType(2, S_IFSOCK)) return 2;
                const std::string lines(1 << 20, 'x');
                return !WriteAll(1, lines) && !WriteAll(2, lines) ? 0 : 3;
              }),
              0)
        << device;
  }
}

// A process allowed two descriptors cannot have a third: descriptor 2 stays
// closed, and the caller is told.
TEST(OpenClosedStandardDescriptorsTest, SaysWhenOneStaysClosed) {
  EXPECT_EQ(testing::InChild([] {
              ::close(2);
              const rlimit two = {2, 2};
              if (::setrlimit(RLIMIT_NOFILE, &two) != 0) return 1;
              if (OpenClosedStandardDescriptors()) return 2;
              return ::fcntl(2, F_GETFD) == -1 ? 0 : 3;
            }),
            0);
}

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
