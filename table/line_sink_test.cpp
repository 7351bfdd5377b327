#include "table/line_sink.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/test_support.h"

namespace tessaline::table {
namespace {

TEST(FdSinkTest, WritesEveryLineWhole) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  {
    FdSink sink(fds[1]);
    sink.Write("first line\n");
    sink.Write("");
    sink.Write("美元\n");
  }
  ::close(fds[1]);
  EXPECT_EQ(testing::ReadToEndAndClose(fds[0]), "first line\n美元\n");
}

// A failed write loses that line and nothing else: the sink goes on with the
// next line and never writes the lost line later.
TEST(FdSinkTest, IgnoresAFailingDescriptor) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const int fd = ::fcntl(fds[1], F_DUPFD, 100);  // a number we can close and reopen
  ASSERT_GE(fd, 100);
  ::close(fd);
  FdSink sink(fd);
  sink.Write("lost\n");  // EBADF
  ASSERT_EQ(::dup2(fds[1], fd), fd);
  sink.Write("kept\n");
  ::close(fd);
  ::close(fds[1]);
  EXPECT_EQ(testing::ReadToEndAndClose(fds[0]), "kept\n");
}

}  // namespace
}  // namespace tessaline::table
