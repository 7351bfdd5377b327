#include "table/line_sink.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "tests/support/test_support.h"

namespace tessaline::table {
namespace {

TEST(FdSinkTest, WritesEveryLineWhole) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  {
    FdSink sink(fds[1]);
    EXPECT_TRUE(sink.Write("first line\n"));
    EXPECT_TRUE(sink.Write(""));
    EXPECT_TRUE(sink.Write("美元\n"));
  }
  ::close(fds[1]);
  EXPECT_EQ(testing::ReadToEndAndClose(fds[0]), "first line\n美元\n");
}

// A descriptor that is not open loses the line; the sink itself writes
// whatever it is given next, and never the lost line later.
TEST(FdSinkTest, ReportsALineLostToADescriptorThatIsNotOpen) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const int fd = ::fcntl(fds[1], F_DUPFD, 100);  // a number we can close and reopen
  ASSERT_GE(fd, 100);
  ::close(fd);
  FdSink sink(fd);
  EXPECT_FALSE(sink.Write("lost\n"));  // EBADF
  ASSERT_EQ(::dup2(fds[1], fd), fd);
  EXPECT_TRUE(sink.Write("kept\n"));
  ::close(fd);
  ::close(fds[1]);
  EXPECT_EQ(testing::ReadToEndAndClose(fds[0]), "kept\n");
}

TEST(FdSinkTest, ReportsALineLostToAPipeWhoseReaderHasGone) {
  const int status = testing::InChild([] {
    std::signal(SIGPIPE, SIG_IGN);  // as the program's settling does
    int fds[2];
    if (::pipe(fds) != 0) return 2;
    ::close(fds[0]);
    FdSink sink(fds[1]);
    return sink.Write("lost\n") ? 1 : 0;  // EPIPE
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace tessaline::table
