#include "util/fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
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

// The state of thread `tid` of this process as /proc tells it: 'S' while it
// sleeps in a call that waits for something (poll, a write into a full
// pipe); '?' when it cannot be read.
char ThreadState(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The state follows the command name, whose parentheses may hold anything.
  const std::size_t name_end = line.rfind(')');
  return name_end != std::string::npos && name_end + 2 < line.size() ? line[name_end + 2] : '?';
}

// A writer whose call another thread watches, to act only once the call has
// had to wait: a reader that drained the pipe sooner could let the call
// through on its fast path, and the test would prove nothing. Made on the
// writing thread.
class WatchedWriter {
 public:
  bool Run(const std::function<bool()>& call) {
    phase_.store(Phase::kInside);
    const bool result = call();
    phase_.store(Phase::kAfter);
    return result;
  }

  // From another thread: waits until the writer sleeps inside the call and
  // says true, or says false once the call has ended without that. Inside a
  // write, only the wait for a full descriptor (a poll, a blocked write)
  // sleeps so: a lock sleeps in another state.
  bool AwaitAsleepInside() const {
    while (phase_.load() == Phase::kBefore) std::this_thread::yield();
    for (;;) {
      const char state = ThreadState(tid_);
      // Still inside after the state was read: it was read inside.
      if (phase_.load() != Phase::kInside || state == '?') return false;
      if (state == 'S') return true;
      std::this_thread::yield();
    }
  }

 private:
  enum class Phase { kBefore, kInside, kAfter };
  const pid_t tid_ = ::gettid();
  std::atomic<Phase> phase_{Phase::kBefore};
};

// Writes with `write` into a pipe filled to its capacity, so that the first
// write of a non-blocking descriptor fails with EAGAIN, and whose reader
// drains it only once the writer is seen waiting. 0 when `write` succeeded
// after waiting and `expected` arrived whole after what filled the pipe; else
// the number of the first check that failed.
int WriteIntoAFullPipe(const std::function<bool(int fd)>& write, const std::string& expected) {
  int fds[2];
  if (::pipe(fds) != 0) return 100;
  const std::size_t filled = FillPipe(fds[1]);
  WatchedWriter writer;
  bool waited = false;
  std::string received;
  std::thread reader([&] {
    waited = writer.AwaitAsleepInside();
    received = testing::ReadToEndAndClose(fds[0]);
  });
  const bool written = writer.Run([&] { return write(fds[1]); });
  ::close(fds[1]);
  reader.join();
  if (!written) return 1;
  if (!waited) return 2;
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

std::atomic<int> interruptions{0};
extern "C" void CountInterruption(int) { interruptions.fetch_add(1); }

// A write into a full pipe blocks; a signal whose handler does not ask for
// restarting ends it with EINTR, after which the line must still go out whole.
// The reader signals only once the writer is seen blocked, and drains only once
// it is seen blocked again after the handler ran: it went back to its write.
TEST(WriteAllTest, GoesOnAfterAnInterruptedWrite) {
  EXPECT_EQ(testing::InChild([] {
              struct sigaction action {};
              action.sa_handler = CountInterruption;
              sigemptyset(&action.sa_mask);
              action.sa_flags = 0;  // no SA_RESTART: the blocked write fails with EINTR
              if (::sigaction(SIGUSR1, &action, nullptr) != 0) return 100;
              int fds[2];
              if (::pipe(fds) != 0) return 101;
              const std::size_t filled = FillPipe(fds[1]);
              ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) & ~O_NONBLOCK);
              WatchedWriter writer;
              const pthread_t writing_thread = ::pthread_self();
              bool blocked = false;
              bool blocked_again = false;
              std::string received;
              std::thread reader([&] {
                blocked = writer.AwaitAsleepInside();
                if (blocked) {
                  ::pthread_kill(writing_thread, SIGUSR1);
                  while (interruptions.load() == 0) std::this_thread::yield();
                  blocked_again = writer.AwaitAsleepInside();
                }
                received = testing::ReadToEndAndClose(fds[0]);
              });
              const bool written = writer.Run([&] { return WriteAll(fds[1], "line\n"); });
              ::close(fds[1]);
              reader.join();
              if (!blocked) return 1;
              if (!written) return 2;
              if (!blocked_again) return 3;
              return received == std::string(filled, 'f') + "line\n" ? 0 : 4;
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
