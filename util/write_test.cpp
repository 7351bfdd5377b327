#include "util/write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "tests/support/test_support.h"

namespace tessaline::util {
namespace {

// Fills the pipe whose writing end is `fd` to its capacity and returns the
// bytes it took; `fd` is left non-blocking.
std::size_t FillPipe(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::size_t filled = 0;
  const std::string page(4096, 'f');
  for (std::size_t chunk : {page.size(), std::size_t{1}}) {
    for (ssize_t n; (n = ::write(fd, page.data(), chunk)) > 0;)
      filled += static_cast<std::size_t>(n);
  }
  return filled;
}

// What the reader of a full pipe does before it drains the pipe.
enum class Reader {
  // Waits until the writer is seen asleep inside its call; the descriptor
  // does not block, so the writer's first write failed with EAGAIN.
  kWaits,
  // The descriptor blocks: interrupts the writer asleep inside write() with a
  // signal that does not restart it (EINTR), and waits until the writer is
  // seen asleep again, having gone back to its write.
  kInterrupts,
};

// Writes with `write` into a pipe filled to its capacity, whose reader
// drains it only once it has done what `reader` says. 0 when `write`
// succeeded and `expected` arrived whole after what filled the pipe, and the
// reader saw the writer as it expected; else the number of the first check
// that failed.
int WriteIntoAFullPipe(const std::function<bool(int fd)>& write, const std::string& expected,
                       Reader reader = Reader::kWaits) {
  int fds[2];
  if (::pipe(fds) != 0) return 100;
  const std::size_t filled = FillPipe(fds[1]);
  if (reader == Reader::kInterrupts) {
    ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) & ~O_NONBLOCK);
  }
  testing::WatchedCall writer;
  bool seen = false;
  std::string received;
  std::thread draining([&] {
    seen = reader == Reader::kWaits ? writer.AwaitAsleepInside() : writer.InterruptOnceAsleep();
    received = testing::ReadToEndAndClose(fds[0]);
  });
  const bool written = writer.Run([&] { return write(fds[1]); });
  ::close(fds[1]);
  draining.join();
  if (!written) return 1;
  if (!seen) return 2;
  return received == std::string(filled, 'f') + expected ? 0 : 3;
}

// In a child under an alarm, so that a writer that never waits, or never
// wakes, fails the test.
TEST(WriteAllTest, WaitsOnANonBlockingDescriptorUntilTheReaderCatchesUp) {
  std::string text(1 << 20, 'x');
  text.back() = '\n';
  EXPECT_EQ(testing::InChild([&text] {
              return WriteIntoAFullPipe(
                  [&text](int fd) { return WriteAll(fd, text) && WriteAll(fd, "last\n"); },
                  text + "last\n");
            }),
            0);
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

// A write into a full pipe blocks; a signal whose handler does not ask for
// restarting ends it with EINTR, after which the line must still go out whole.
TEST(WriteAllTest, GoesOnAfterAnInterruptedWrite) {
  EXPECT_EQ(testing::InChild([] {
              return WriteIntoAFullPipe([](int fd) { return WriteAll(fd, "line\n"); }, "line\n",
                                        Reader::kInterrupts);
            }),
            0);
}

// The next packet waiting at `fd`; nothing when none waits.
std::optional<std::string> NextPacket(int fd) {
  char packet[64];
  const ssize_t got = ::recv(fd, packet, sizeof packet, MSG_DONTWAIT);
  if (got < 0) return std::nullopt;
  return std::string(packet, static_cast<std::size_t>(got));
}

// A packet socket keeps the bounds of each write: what one read gets is what
// one system call wrote.
TEST(WriteAllGatheredTest, WritesThePiecesInOneCallWhenTheyFit) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
  const std::string_view pieces[] = {"2025/01/02 ", "", "message", "\r\n"};
  EXPECT_TRUE(WriteAllGathered(fds[0], pieces));
  EXPECT_EQ(NextPacket(fds[1]), "2025/01/02 message\r\n");
  EXPECT_TRUE(WriteAllGathered(fds[0], {}));    // nothing to write, nothing to fail
  EXPECT_EQ(NextPacket(fds[1]), std::nullopt);  // and nothing written
  // As many pieces as are taken at once, every one of them written.
  const std::string_view most[kMaxGatheredPieces] = {"1", "2", "3", "4", "5", "6", "7", "8"};
  EXPECT_TRUE(WriteAllGathered(fds[0], most));
  EXPECT_EQ(NextPacket(fds[1]), "12345678");
  ::close(fds[0]);
  ::close(fds[1]);
}

// A 1 MiB piece does not fit into a pipe at once: the write goes on where the
// last call stopped, inside a piece or at its end.
TEST(WriteAllGatheredTest, GoesOnAfterAShortWrite) {
  std::string big(1 << 20, 'x');
  for (std::size_t i = 0; i < big.size(); i += 4093) big[i] = static_cast<char>('a' + i % 26);
  const std::string_view pieces[] = {"head ", big, "\r\n", std::string_view(big).substr(0, 65536),
                                     "end"};
  EXPECT_EQ(testing::InChild([&] {
              return WriteIntoAFullPipe([&pieces](int fd) { return WriteAllGathered(fd, pieces); },
                                        "head " + big + "\r\n" + big.substr(0, 65536) + "end");
            }),
            0);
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

}  // namespace
}  // namespace tessaline::util
