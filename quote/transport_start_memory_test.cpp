// InitializeTransport when memory runs out: each allocation made while
// OpenSSL and libcurl start fails in turn (heap_hooks, malloc too), each in a
// process of its own, since the libraries start once per process. This
// program's own process never starts them.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "quote/ceilings.h"
#include "quote/curl_transport.h"
#include "quote/request.h"
#include "quote/roots.h"
#include "quote/transport_init.h"
#include "tests/support/heap_hooks.h"
#include "tests/support/loopback_service.h"
#include "tests/support/outcome_tally.h"

namespace tessaline::quote {
namespace {

using testing::FailureMode;

constexpr char kWebOrigin[] = "https://www.example.cn";
constexpr TransportLimits kLimits{std::chrono::seconds(30), kMaxBodyBytes};
using testing::kBody;
using testing::kMemory;

// In the child: the libraries started with the `n`th allocation failing,
// then one exchange with `url`, trusting `root_pem`. Writes to `out` whether
// the plan failed an allocation ('1' or '0') and what the exchange came to.
[[noreturn]] void StartAndExchange(long n, const std::string& root_pem, const std::string& url,
                                   int out) {
  testing::FailAllocations(FailureMode::kOnlyNth, n);
  InitializeTransport();
  const bool failed = testing::FailedAllocations() > 0;
  testing::FailAllocations(FailureMode::kNone, 0);
  std::string outcome = failed ? "1" : "0";
  try {
    const RootPool roots = BuildRootPool(root_pem);
    const std::unique_ptr<Transport> transport = MakeCurlTransport(&roots, kLimits);
    const auto result = transport->Exchange({Method::kPost, url, LatestQuotesHeaders(kWebOrigin)});
    outcome += result.ok() ? kBody : std::string(result.error().text());
  } catch (const std::bad_alloc&) {
    outcome += kMemory;
  }
  const ssize_t written = write(out, outcome.data(), outcome.size());
  _exit(written == static_cast<ssize_t>(outcome.size()) ? 0 : 1);
}

struct Start {
  bool failed = false;  // the plan failed an allocation while the libraries started
  std::string outcome;  // "(body)", "(memory)", the exchange's error, or how the child ended
};

Start StartFailing(long n, const std::string& root_pem, const std::string& url) {
  int fds[2];
  if (pipe(fds) != 0) return {false, "(no pipe)"};
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    StartAndExchange(n, root_pem, url, fds[1]);
  }
  close(fds[1]);
  std::string said;
  char buffer[4096];
  for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;) {
    said.append(buffer, static_cast<std::size_t>(got));
  }
  close(fds[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return {false, "(no child)"};
  if (WIFSIGNALED(status)) return {true, "(signal " + std::to_string(WTERMSIG(status)) + ")"};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || said.empty()) {
    return {true, "(child failed: " + said + ")"};
  }
  return {said[0] == '1', said.substr(1)};
}

TEST(TransportStartTest, LibrariesThatStartedShortOfMemoryAreNotUsed) {
  // Both libraries reported success after some of these failures, and one
  // (OpenSSL's lock for its engines) ended the exchange by SIGSEGV.
  const testing::LoopbackService service;
  ASSERT_TRUE(service.started()) << service.failure();
  const std::string root_pem = service.ReadCert("root.pem");
  const std::string url = service.Url("ok");
  testing::Tally tally;
  Start run{true, ""};
  for (long n = 0; run.failed; ++n) {
    run = StartFailing(n, root_pem, url);
    ++tally[run.outcome];
  }
  const std::string shown = testing::Show(tally);
  std::printf("%s", shown.c_str());
  EXPECT_GT(tally.count(kMemory), 0u) << shown;
  EXPECT_TRUE(testing::Untrue(tally).empty()) << shown;
}

}  // namespace
}  // namespace tessaline::quote
