// The failure line when memory runs out: this test program has the global
// allocation functions that can be told to fail (heap_hooks), and runs the
// whole program (Main), failing its allocations from the Nth on (memory gone
// for good) or only the Nth (a passing shortage), for every N until a run
// meets no failure. Each run goes in a child process under an alarm, its
// standard output and error into pipes of their own. Every run must end
// normally, never by a signal or an exception, and write either what the run
// writes with memory enough, whole, or one whole failure line and nothing
// else, with status 0.
//
// Allocations made while libcurl runs the transfer fail too: what libcurl and
// OpenSSL call back from their C frames (the header and body callbacks, the
// root pool's lookup) must keep every exception from leaving.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "app/about.h"
#include "app/command_line.h"
#include "app/entry.h"
#include "tests/support/heap_hooks.h"
#include "tests/support/loopback_service.h"
#include "tests/support/test_support.h"

namespace tessaline::app {
namespace {

using testing::FailureMode;

// How a child's run ended, told by its exit status: Main's own status, plus
// kNothingInjected when no allocation was made to fail.
constexpr int kNothingInjected = 16;
constexpr int kMainThrew = 64;

struct Outcome {
  int status = -1;  // as above, or 128 + signal; -1: no child
  std::string output;
  std::string error;
};

Outcome RunFailing(const ProgramSettings& settings, const std::vector<std::string>& args,
                   FailureMode mode, long n) {
  int output[2];
  int error[2];
  if (::pipe(output) != 0) return {};
  if (::pipe(error) != 0) return {};
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(30);
    ::dup2(output[1], 1);
    ::dup2(error[1], 2);
    for (const int fd : {output[0], output[1], error[0], error[1]}) ::close(fd);
    testing::FailAllocations(mode, n);
    int status = kMainThrew;
    try {
      status = Main(static_cast<int>(args.size()), argv.data(), settings);
    } catch (...) {
      ::_exit(kMainThrew);
    }
    const long failed = testing::FailedAllocations();
    testing::FailAllocations(FailureMode::kNone, 0);
    ::_exit(status + (failed > 0 ? 0 : kNothingInjected));
  }
  ::close(output[1]);
  ::close(error[1]);
  Outcome outcome;
  // What a run writes is far less than a pipe holds, so neither pipe fills
  // while the other is read.
  outcome.output = testing::ReadToEndAndClose(output[0]);
  outcome.error = testing::ReadToEndAndClose(error[0]);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return outcome;
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

// The cause of a whole failure line; nothing when `text` is not one.
std::optional<std::string> CauseOf(const std::string& text) {
  static const std::regex line(
      "\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2} 获取工商银行牌价错误：([^]*)\\r\\n");
  std::smatch match;
  if (!std::regex_match(text, match, line)) return std::nullopt;
  return match[1].str();
}

std::string Describe(FailureMode mode, long n) {
  return "allocation " + std::to_string(n) + (mode == FailureMode::kOnlyNth ? " alone" : " on") +
         " failed";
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
  const std::vector<std::string> args = {"tessaline"};
  const std::string code_error =
      "resp code is 1, body is {\"code\": 1,\r\n \"message\": \"系统繁忙，请稍后再试\",\n"
      " \"data\": null}\n";
  const Outcome whole = RunFailing(settings, args, FailureMode::kNone, 0);
  ASSERT_EQ(whole.status, kNothingInjected) << whole.error;
  ASSERT_EQ(whole.output, "");
  ASSERT_EQ(CauseOf(whole.error), code_error) << whole.error;

  for (const FailureMode mode : {FailureMode::kFromNthOn, FailureMode::kOnlyNth}) {
    int reported = 0;
    for (long n = 0;; ++n) {
      const Outcome run = RunFailing(settings, args, mode, n);
      const std::string where = Describe(mode, n);
      ASSERT_TRUE(run.status == 0 || run.status == kNothingInjected)
          << where << ": status " << run.status << ", error " << run.error;
      ASSERT_EQ(run.output, "") << where;
      const std::optional<std::string> cause = CauseOf(run.error);
      ASSERT_TRUE(cause.has_value()) << where << ": " << run.error;
      // Only the code error's quoted body holds a line end of its own.
      ASSERT_TRUE(*cause == code_error || cause->find('\n') == std::string::npos)
          << where << ": " << *cause;
      if (run.status == kNothingInjected) break;
      if (*cause != code_error) ++reported;
    }
    EXPECT_GT(reported, 0);
  }
}

// Outside the exchange and the table no step has a failure of its own: when
// memory runs out in start-up, the command line and its messages, the usage
// text, the root pool, the client or the about screen, the run writes the one
// failure line "out of memory" and nothing else, and ends with status 0; a
// message is never left without its usage text, nor the about screen half
// written. TZ names a FIFO, which would block the failure line's stamp for
// ever unless the zone was decided before memory ran out.
TEST(FailureLineMemoryTest, OutsideTheExchangeMemoryRunningOutIsOutOfMemory) {
  const testing::ScopedTempDir dir;
  const std::string fifo = (dir.path() / "zone").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const testing::ScopedEnv zone("TZ", fifo);
  const AboutSettings about = {"https://tessaline.example/", "800000000",
                               "hello@tessaline.example"};
  // The first two roots of the bundle the program ships: every allocation
  // of the pool's building is met, for two roots as for all. The endpoint is
  // never reached.
  const std::string shipped = testing::ShippedBundle();
  constexpr std::string_view kEnd = "-----END CERTIFICATE-----\n";
  const std::string bundle =
      shipped.substr(0, shipped.find(kEnd, shipped.find(kEnd) + 1) + kEnd.size());
  const ProgramSettings settings = {.quote_endpoint = "https://127.0.0.1:9/",
                                    .web_origin = "https://127.0.0.1:9",
                                    .root_bundle = bundle,
                                    .about = about};
  std::string about_screen;
  for (const std::string& line : AboutScreenLines(about)) about_screen += line;
  const std::string usage = UsageText("tessaline");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string output;
    std::string error;
  } cases[] = {
      {{"tessaline", "-author"}, 0, about_screen, ""},
      {{"tessaline", "--help"}, 0, "", usage},
      {{"tessaline", "-author", "-x"}, 2, "", "flag provided but not defined: -x\n" + usage},
      {{"tessaline", "-author=yes"},
       2,
       "",
       "invalid boolean value \"yes\" for -author: parse error\n" + usage},
  };
  for (const auto& c : cases) {
    const std::string& label = c.args.back();
    const Outcome whole = RunFailing(settings, c.args, FailureMode::kNone, 0);
    ASSERT_EQ(whole.status, c.status + kNothingInjected) << label << ": " << whole.error;
    ASSERT_EQ(whole.output, c.output) << label;
    ASSERT_EQ(whole.error, c.error) << label;
    for (const FailureMode mode : {FailureMode::kFromNthOn, FailureMode::kOnlyNth}) {
      int reported = 0;
      for (long n = 0;; ++n) {
        const Outcome run = RunFailing(settings, c.args, mode, n);
        const std::string where = label + ", " + Describe(mode, n);
        if (run.output == c.output && run.error == c.error) {
          ASSERT_TRUE(run.status == c.status || run.status == c.status + kNothingInjected)
              << where << ": status " << run.status;
          if (run.status == c.status + kNothingInjected) break;
          continue;
        }
        ASSERT_EQ(run.status, 0) << where << ": " << run.error;
        ASSERT_EQ(run.output, "") << where;
        ASSERT_EQ(CauseOf(run.error), "out of memory") << where << ": " << run.error;
        ++reported;
      }
      EXPECT_GT(reported, 0) << label;
    }
  }
}

}  // namespace
}  // namespace tessaline::app
