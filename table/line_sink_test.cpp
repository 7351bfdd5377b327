#include "table/line_sink.h"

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

TEST(FdSinkTest, IgnoresAFailingDescriptor) {
  FdSink sink(-1);
  sink.Write("lost\n");  // must neither throw nor loop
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
