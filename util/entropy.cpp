#include "util/entropy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#if defined(__linux__) && __has_include(<sys/random.h>)
#include <sys/random.h>
#if defined(GRND_NONBLOCK)
#define TESSALINE_HAVE_GETRANDOM 1
#endif
#endif

#include "util/fd.h"
#include "util/file.h"

namespace tessaline::util {
namespace {

constexpr char kRandomDevice[] = "/dev/urandom";

#if defined(TESSALINE_HAVE_GETRANDOM)
// getrandom may hand out fewer bytes than asked, and waits when the pool is
// not yet seeded unless told not to: then EAGAIN, and the device serves.
bool ReadKernelRandom(std::span<unsigned char> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    const ssize_t got = ::getrandom(out.data() + filled, out.size() - filled, GRND_NONBLOCK);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    filled += static_cast<std::size_t>(got);
  }
  return true;
}
#elif defined(__OpenBSD__)
// OpenBSD's getentropy never waits; it serves at most 256 bytes a call.
bool ReadKernelRandom(std::span<unsigned char> out) {
  constexpr std::size_t kMaxCall = 256;
  for (std::size_t done = 0; done < out.size(); done += kMaxCall) {
    const std::size_t part = out.size() - done < kMaxCall ? out.size() - done : kMaxCall;
    if (::getentropy(out.data() + done, part) != 0) return false;
  }
  return true;
}
#else
bool ReadKernelRandom(std::span<unsigned char>) { return false; }
#endif

// SplitMix64's output function: every bit of the input reaches every bit of
// the result.
std::uint64_t Scramble(std::uint64_t x) {
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  return x ^ (x >> 31);
}

std::uint64_t ClockNanoseconds(clockid_t clock) {
  timespec now{};
  ::clock_gettime(clock, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
         static_cast<std::uint64_t>(now.tv_nsec);
}

void FillFromClockAndAddresses(std::span<unsigned char> out) {
  static std::atomic<std::uint64_t> calls{0};
  const int on_stack = 0;
  std::uint64_t state = Scramble(ClockNanoseconds(CLOCK_REALTIME));
  state = Scramble(state ^ ClockNanoseconds(CLOCK_MONOTONIC));
  state = Scramble(state ^ static_cast<std::uint64_t>(::getpid()));
  state = Scramble(state ^ reinterpret_cast<std::uintptr_t>(&on_stack));
  state = Scramble(state ^ reinterpret_cast<std::uintptr_t>(&calls));
  state = Scramble(state ^ reinterpret_cast<std::uintptr_t>(&FillFromClockAndAddresses));
  state = Scramble(state ^ calls.fetch_add(1, std::memory_order_relaxed));
  for (std::size_t done = 0; done < out.size(); done += sizeof state) {
    // Each word also takes in the clock again: its low digits move between
    // calls.
    state = Scramble(state ^ ClockNanoseconds(CLOCK_MONOTONIC) ^ done);
    const std::size_t part = out.size() - done < sizeof state ? out.size() - done : sizeof state;
    std::memcpy(out.data() + done, &state, part);
  }
}

}  // namespace

bool ReadRandomDevice(const char* path, std::span<unsigned char> out) {
  const ScopedFd fd =
      OpenOfType(AT_FDCWD, path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, S_IFCHR);
  if (!fd.valid()) return false;
  const std::optional<std::size_t> got = ReadAll(fd.get(), std::as_writable_bytes(out));
  return got && *got == out.size();
}

EntropySource FillUnpredictable(std::span<unsigned char> out) {
  if (ReadKernelRandom(out)) return EntropySource::kKernel;
  if (ReadRandomDevice(kRandomDevice, out)) return EntropySource::kDevice;
  FillFromClockAndAddresses(out);
  return EntropySource::kClockAndAddresses;
}

}  // namespace tessaline::util
