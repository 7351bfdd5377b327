#include "table/line_sink.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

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
  std::string read_back;
  char buffer[64];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
    read_back.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  EXPECT_EQ(read_back, "first line\n美元\n");
}

// A failed write loses that line and nothing else: the sink goes on with the
// next line, throws nothing and never writes the lost line later.
TEST(FdSinkTest, IgnoresAFailingDescriptor) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const int fd = ::fcntl(fds[1], F_DUPFD, 100);  // a number we can close and reopen
  ASSERT_GE(fd, 100);
  ::close(fd);
  FdSink sink(fd);
  EXPECT_NO_THROW(sink.Write("lost\n"));  // EBADF
  ASSERT_EQ(::dup2(fds[1], fd), fd);
  EXPECT_NO_THROW(sink.Write("kept\n"));
  ::close(fd);
  ::close(fds[1]);
  std::string read_back;
  char buffer[64];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
    read_back.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  EXPECT_EQ(read_back, "kept\n");
}

TEST(MemorySinkTest, ClearKeepsNothingButTheBuffer) {
  MemorySink sink;
  sink.Write("a\n");
  sink.Clear();
  sink.Write("b\n");
  EXPECT_EQ(sink.text(), "b\n");
  EXPECT_EQ(sink.writes(), 1);
}

}  // namespace
}  // namespace tessaline::table
