#include "util/fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/test_support.h"
#include "util/write.h"

namespace tessaline::util {
namespace {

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

}  // namespace
}  // namespace tessaline::util
