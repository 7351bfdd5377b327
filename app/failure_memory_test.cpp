// The failure line when memory runs out: this test program has the global
// allocation functions that can be told to fail (heap_hooks), and runs
// the whole program (Main) against an answer whose code is 1, failing its
// allocations from the Nth on (memory gone for good) or only the Nth (a
// passing shortage), for every N until a run meets no failure. Each run goes
// in a child process under an alarm, its standard output and error into one
// pipe. Every run must end normally with status 0, never by a signal or an
// exception, and write one whole failure line: the code error quoting the
// whole body, or the failure met on the way there.
//
// Allocations made while libcurl runs the transfer fail too: what libcurl and
// OpenSSL call back from their C frames (the header and body callbacks, the
// root pool's lookup) must keep every exception from leaving.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <regex>
#include <string>
#include <string_view>

#include "app/entry.h"
#include "tests/support/heap_hooks.h"
#include "tests/support/loopback_service.h"
#include "tests/support/test_support.h"

namespace tessaline::app {
namespace {

using testing::FailureMode;

// How a child's run ended, told by its exit status.
constexpr int kFailureInjected = 0;
constexpr int kNothingInjected = 3;
constexpr int kMainFailed = 4;

struct Outcome {
  int status = -1;  // kFailureInjected, kNothingInjected, kMainFailed, or 128 + signal
  std::string output;
};

Outcome RunFailing(const ProgramSettings& settings, FailureMode mode, long n) {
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
    testing::FailAllocations(mode, n);
    int status = kMainFailed;
    try {
      status = Main(1, argv, settings);
    } catch (...) {
      ::_exit(kMainFailed);
    }
    const long failed = testing::FailedAllocations();
    testing::FailAllocations(FailureMode::kNone, 0);
    if (status != 0) ::_exit(kMainFailed);
    ::_exit(failed > 0 ? kFailureInjected : kNothingInjected);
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
  const Outcome whole = RunFailing(settings, FailureMode::kNone, 0);
  ASSERT_EQ(whole.status, kNothingInjected) << whole.output;
  ASSERT_EQ(CauseOf(whole.output), code_error) << whole.output;

  for (const FailureMode mode : {FailureMode::kFromNthOn, FailureMode::kOnlyNth}) {
    int reported = 0;
    for (long n = 0;; ++n) {
      const Outcome run = RunFailing(settings, mode, n);
      const std::string where = "allocation " + std::to_string(n) +
                                (mode == FailureMode::kOnlyNth ? " alone" : " on") + " failed";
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
