#include "util/fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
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

}  // namespace
}  // namespace tessaline::util
