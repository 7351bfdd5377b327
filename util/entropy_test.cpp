/*
 * Checks that two fills differ, that the device step accepts only a character device yielding
 * enough bytes, and that refused system calls push a fill on to its next source. The fallbacks run
 * in a forked child, because a seccomp filter cannot be removed once installed. The child reports
 * through its exit status alone, which the parent compares with the expected source.
 */
#include "util/entropy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/test_support.h"

#if defined(__linux__)
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <vector>
#endif

namespace tessaline::util {
namespace {

using Key = std::array<unsigned char, 32>;

bool AllZero(const Key& key) {
  return std::all_of(key.begin(), key.end(), [](unsigned char b) { return b == 0; });
}

TEST(EntropyTest, TwoFillsDiffer) {
  Key first{};
  Key second{};
  FillUnpredictable(first);
  FillUnpredictable(second);
  EXPECT_FALSE(AllZero(first));
  EXPECT_NE(first, second);
}

TEST(EntropyTest, DeviceIsReadOnlyWhenItIsACharacterDevice) {
  const int open_before = testing::OpenDescriptorCount();
  Key key{};
  EXPECT_TRUE(ReadRandomDevice("/dev/urandom", key));
  EXPECT_FALSE(AllZero(key));
  // A character device that gives nothing is no source.
  EXPECT_FALSE(ReadRandomDevice("/dev/null", key));
  testing::ScopedTempDir temp;
  const std::filesystem::path file = temp.path() / "urandom";
  std::ofstream(file) << std::string(100, 'x');
  EXPECT_FALSE(ReadRandomDevice(file.c_str(), key)) << "a regular file";
  const std::filesystem::path fifo = temp.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opened with O_NONBLOCK, the read end of a FIFO does not wait for a writer; the type check then
  // turns it down.
  EXPECT_FALSE(ReadRandomDevice(fifo.c_str(), key)) << "a FIFO without a writer";
  EXPECT_FALSE(ReadRandomDevice((temp.path() / "missing").c_str(), key));
  EXPECT_EQ(testing::OpenDescriptorCount(), open_before) << "a descriptor left open";
}

#if defined(__linux__)
constexpr int kSeccompUnavailable = 77;

// Runs FillUnpredictable twice in a child process in which the system calls
// `refused` fail with ENOSYS, as under a container's seccomp filter; the exit
// status is the source of the first fill, plus 10 when the two fills differ.
int SourceWhenRefused(const std::vector<long>& refused) {
  const pid_t child = ::fork();
  if (child == 0) {
    std::vector<sock_filter> program;
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    for (const long number : refused) {
      // On a match the jump skips nothing and reaches the ENOSYS return; otherwise it skips that
      // one instruction, and the next number is tested.
      program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(number), 0, 1));
      program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    // Without no_new_privs the kernel refuses a filter from a process that lacks CAP_SYS_ADMIN.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
      std::_Exit(kSeccompUnavailable);
    }
    ::alarm(20);  // a fill that waits fails the test instead of stalling it
    Key first{};
    Key second{};
    const EntropySource source = FillUnpredictable(first);
    FillUnpredictable(second);
    // Differing fills from the device give 1 + 10 = 11, from the clocks 2 + 10 = 12. _Exit runs no
    // exit handlers inherited from the test process.
    std::_Exit(static_cast<int>(source) + (first != second ? 10 : 0));
  }
  int status = 0;
  // A child killed by a signal, such as the alarm's SIGALRM, has not exited normally and yields
  // -1, which matches no source.
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(EntropyTest, FallsBackWhenTheKernelSourceIsRefused) {
  const int device = SourceWhenRefused({SYS_getrandom});
  if (device == kSeccompUnavailable) GTEST_SKIP() << "no seccomp filters here";
  EXPECT_EQ(device, static_cast<int>(EntropySource::kDevice) + 10);
  // OpenOfType goes through openat, so refusing that too cuts off the device and leaves the clocks
  // and addresses.
  std::vector<long> no_files = {SYS_getrandom, SYS_openat};
#if defined(SYS_open)
  no_files.push_back(SYS_open);
#endif
  EXPECT_EQ(SourceWhenRefused(no_files), static_cast<int>(EntropySource::kClockAndAddresses) + 10);
}
#endif

}  // namespace
}  // namespace tessaline::util
