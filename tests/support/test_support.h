#ifndef TESSALINE_TESTS_SUPPORT_TEST_SUPPORT_H_
#define TESSALINE_TESTS_SUPPORT_TEST_SUPPORT_H_

// Helpers shared by the unit tests of every library.

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "util/environment.h"

namespace tessaline::testing {

// Sets environment variables for the life of the object, then restores each
// one as it was (set to its old value, or unset).
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(const char* name, const std::string& value) { Set(name, value); }
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  void Set(const char* name, const std::string& value);

 private:
  struct Saved {
    std::string name;
    std::optional<std::string> value;
  };
  std::vector<Saved> saved_;
};

// An environment made of the given variables only (the empty text for a
// variable it does not hold).
util::EnvLookup FakeEnv(std::map<std::string, std::string> variables);

// A fresh temporary directory, removed with everything in it at the end.
// `path()` is empty when it could not be made.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Makes a directory the working directory for the life of the object.
class ScopedChdir {
 public:
  explicit ScopedChdir(const std::filesystem::path& directory);
  ~ScopedChdir();
  ScopedChdir(const ScopedChdir&) = delete;
  ScopedChdir& operator=(const ScopedChdir&) = delete;

 private:
  std::filesystem::path old_;
};

// Everything `fd` gives until its end, and then closes it.
std::string ReadToEndAndClose(int fd);

// The whole contents of a file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// Runs `body` in a child process under a 20-second alarm, so that a run
// something blocks fails the test instead of hanging it. Returns the child's
// exit status (what `body` returned), or 128 + the signal that ended it; -1
// when no child could be started.
int InChild(const std::function<int()>& body);

// A call (a read, a write) that may sleep, which another thread watches so as
// to act only once the call has had to wait: a peer that acted sooner could
// let the call through on its fast path, and the test would prove nothing.
// Made on the calling thread.
class WatchedCall {
 public:
  WatchedCall();

  bool Run(const std::function<bool()>& call);

  // From another thread: waits until the caller sleeps inside the call and
  // says true, or says false once the call has ended without that. Inside a
  // read or a write, only waiting for the descriptor sleeps so (/proc shows
  // the thread in state S).
  bool AwaitAsleepInside() const;

  // From another thread, once the caller sleeps inside the call: interrupts
  // it with SIGUSR1, whose handler does not ask for restarting (so that the
  // call fails with EINTR), then waits until the caller sleeps inside the
  // call again, having gone back to it. True when both waits saw the caller
  // asleep and the handler ran in between. For a child (InChild): SIGUSR1's
  // handling is changed for the rest of the process.
  bool InterruptOnceAsleep() const;

 private:
  enum class Phase { kBefore, kInside, kAfter };
  const int tid_;
  const pthread_t thread_;
  std::atomic<Phase> phase_{Phase::kBefore};
};

// The exit status of a child whose ceiling on address space does not hold
// (LimitAddressSpace), which the test then skips.
inline constexpr int kNoAddressSpaceLimit = 77;

// In a child (InChild): caps the process's address space (RLIMIT_AS) at what
// it has mapped now plus `room` bytes. False when no such cap can hold: under
// qemu's user mode, which takes the call but enforces nothing, and in a
// sanitized build, whose allocator ends the process when a cap refuses it.
bool LimitAddressSpace(std::size_t room);

// The number of descriptors the process holds open: a call that leaves one
// open behind it raises it.
int OpenDescriptorCount();

// The trusted root bundle the program ships (quote/certs/cacert.pem).
std::string ShippedBundle();

}  // namespace tessaline::testing

#endif  // TESSALINE_TESTS_SUPPORT_TEST_SUPPORT_H_
