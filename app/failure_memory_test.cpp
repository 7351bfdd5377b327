// The failure line when memory runs out: this test program replaces the
// global allocation functions with ones that can be told to fail, and runs
// the whole program (Main) against an answer whose code is 1, failing its
// allocations from the Nth on (memory gone for good) or only the Nth (a
// passing shortage), for every N until a run meets no failure. Each run goes
// in a child process under an alarm, its standard output and error into one
// pipe. Every run must end normally with status 0, never by a signal or an
// exception, and write one whole failure line: the code error quoting the
// whole body, or the failure met on the way there.
//
// Allocations made while libcurl runs a transfer are left alone: an exception
// cannot cross libcurl's and OpenSSL's C frames, so what they call back (the
// header and body callbacks, the root pool's lookup) must keep one from
// leaving; the client's own tests are where that is shown.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <regex>
#include <string>
#include <string_view>

#include "app/entry.h"
#include "tests/support/loopback_service.h"
#include "tests/support/test_support.h"

namespace {

enum class Failing { kNone, kFromNthOn, kOnlyNth };

// Set by the test before a child runs Main; nothing fails otherwise.
Failing failing = Failing::kNone;
long allocations_before_failure = 0;
long failures_injected = 0;

bool in_transfer = false;

bool ShouldFail() {
  if (failing == Failing::kNone || in_transfer) return false;
  if (allocations_before_failure > 0) {
    --allocations_before_failure;
    return false;
  }
  if (failing == Failing::kOnlyNth) failing = Failing::kNone;
  ++failures_injected;
  return true;
}

void* Allocate(std::size_t size) noexcept {
  if (ShouldFail()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
  if (ShouldFail()) return nullptr;
  void* memory = nullptr;
  const auto align = static_cast<std::size_t>(alignment);
  return posix_memalign(&memory, align, size == 0 ? align : size) == 0 ? memory : nullptr;
}

void* AllocateOrThrow(void* memory) {
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

}  // namespace

// Takes the place of libcurl's own for the program's calls (the program's
// libraries are linked into this test), to tell when a transfer runs. CURL
// is void and CURLcode an int-sized enum in libcurl's interface.
extern "C" int curl_easy_perform(void* easy) {
  using Perform = int (*)(void*);
  static const auto next = reinterpret_cast<Perform>(::dlsym(RTLD_NEXT, "curl_easy_perform"));
  in_transfer = true;
  const int code = next(easy);
  in_transfer = false;
  return code;
}

void* operator new(std::size_t size) { return AllocateOrThrow(Allocate(size)); }
void* operator new[](std::size_t size) { return AllocateOrThrow(Allocate(size)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(AllocateAligned(size, alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(AllocateAligned(size, alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(memory);
}

namespace tessaline::app {
namespace {

// How a child's run ended, told by its exit status.
constexpr int kFailureInjected = 0;
constexpr int kNothingInjected = 3;
constexpr int kMainFailed = 4;

struct Outcome {
  int status = -1;  // kFailureInjected, kNothingInjected, kMainFailed, or 128 + signal
  std::string output;
};

Outcome RunFailing(const ProgramSettings& settings, Failing mode, long n) {
  int output[2];
  if (::pipe(output) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(30);
    ::dup2(output[1], 1);
    ::dup2(output[1], 2);
    ::close(output[0]);
    ::close(output[1]);
    char name[] = "tessaline";
    char* argv[] = {name, nullptr};
    allocations_before_failure = n;
    failing = mode;
    int status = kMainFailed;
    try {
      status = Main(1, argv, settings);
    } catch (...) {
      ::_exit(kMainFailed);
    }
    failing = Failing::kNone;
    if (status != 0) ::_exit(kMainFailed);
    ::_exit(failures_injected > 0 ? kFailureInjected : kNothingInjected);
  }
  ::close(output[1]);
  Outcome outcome;
  outcome.output = testing::ReadToEndAndClose(output[0]);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return outcome;
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

// The cause of a whole failure line; nothing when `output` is not one.
std::optional<std::string> CauseOf(const std::string& output) {
  static const std::regex line(
      "\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2} 获取工商银行牌价错误：([^]*)\\r\\n");
  std::smatch match;
  if (!std::regex_match(output, match, line)) return std::nullopt;
  return match[1].str();
}

TEST(FailureLineMemoryTest, EveryRunEndsInOneWholeFailureLine) {
  const testing::LoopbackService service;
  ASSERT_TRUE(service.started()) << service.failure();
  const std::string root = service.ReadCert("root.pem");
  const std::string endpoint = service.Url("code-error");
  const ProgramSettings settings = {.quote_endpoint = endpoint,
                                    .web_origin = "https://www.icbc.com.cn",
                                    .root_bundle = root,
                                    .about = {}};
  const std::string code_error =
      "resp code is 1, body is {\"code\": 1,\r\n \"message\": \"系统繁忙，请稍后再试\",\n"
      " \"data\": null}\n";
  const Outcome whole = RunFailing(settings, Failing::kNone, 0);
  ASSERT_EQ(whole.status, kNothingInjected) << whole.output;
  ASSERT_EQ(CauseOf(whole.output), code_error) << whole.output;

  for (const Failing mode : {Failing::kFromNthOn, Failing::kOnlyNth}) {
    int reported = 0;
    for (long n = 0;; ++n) {
      const Outcome run = RunFailing(settings, mode, n);
      const std::string where = "allocation " + std::to_string(n) +
                                (mode == Failing::kOnlyNth ? " alone" : " on") + " failed";
      ASSERT_TRUE(run.status == kFailureInjected || run.status == kNothingInjected)
          << where << ": status " << run.status << ", output " << run.output;
      const std::optional<std::string> cause = CauseOf(run.output);
      ASSERT_TRUE(cause.has_value()) << where << ": " << run.output;
      // Only the code error's quoted body holds a line end of its own.
      ASSERT_TRUE(*cause == code_error || cause->find('\n') == std::string::npos)
          << where << ": " << *cause;
      if (run.status == kNothingInjected) break;
      if (*cause != code_error) ++reported;
    }
    EXPECT_GT(reported, 0);
  }
}

}  // namespace
}  // namespace tessaline::app
