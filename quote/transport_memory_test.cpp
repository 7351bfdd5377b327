// The libcurl transport when memory runs out: every allocation of the
// process, of operator new and of malloc (OpenSSL's, libcurl's, the C
// library's), fails where heap_hooks is told, one at a time.

#include <gtest/gtest.h>
#include <openssl/x509_vfy.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "quote/body_reader.h"
#include "quote/ceilings.h"
#include "quote/curl_transport.h"
#include "quote/request.h"
#include "quote/roots.h"
#include "quote/roots_impl.h"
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
using testing::Show;
using testing::Tally;
using testing::Untrue;

// The first search of a verification for an issuer, in which the pool's
// lookup decodes the root that signed the service's certificate: the
// allocations made there fail as the plan of `armed` says, and no others.
struct IssuerWindow {
  std::function<void()> arm;
  bool opened = false;
  long failed = 0;  // allocations failed on purpose in the window
};
IssuerWindow* window = nullptr;

int GetIssuerInWindow(X509** issuer, X509_STORE_CTX* context, X509* certificate) {
  if (window == nullptr || window->opened) {
    return X509_STORE_CTX_get1_issuer(issuer, context, certificate);
  }
  window->opened = true;
  window->arm();
  const int found = X509_STORE_CTX_get1_issuer(issuer, context, certificate);
  window->failed = testing::FailedAllocations();
  testing::FailAllocations(FailureMode::kNone, 0);
  return found;
}

class TransportMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // First, so that OpenSSL's and libcurl's allocations are counted.
    ASSERT_TRUE(InitializeTransport());
    ASSERT_TRUE(service_.started()) << service_.failure();
    root_pem_ = service_.ReadCert("root.pem");
  }

  // One exchange with `url` through a new transport over `roots`, with the
  // plan failing allocations as `mode` says from the `n`th on: from the start
  // of the exchange, or, with `in_lookup`, in the lookup's window. Sets
  // `failed` to whether the plan failed any. Returns what the exchange came
  // to: kBody, kMemory when memory running out was its failure (a
  // std::bad_alloc, or the body's own), or its error.
  static std::string Exchange(const RootPool& roots, const std::string& url, long n,
                              FailureMode mode, bool in_lookup, bool& failed) {
    const Request request{Method::kPost, url, LatestQuotesHeaders(kWebOrigin)};
    const std::unique_ptr<Transport> transport = MakeCurlTransport(&roots, kLimits);
    IssuerWindow lookup{[n, mode] { testing::FailAllocations(mode, n); }};
    if (in_lookup) {
      X509_STORE_set_get_issuer(TrustStore(roots), GetIssuerInWindow);
      window = &lookup;
    }
    std::optional<util::Result<util::ByteBuffer>> result;
    bool thrown = false;
    if (!in_lookup) testing::FailAllocations(mode, n);
    try {
      result.emplace(transport->Exchange(request));
    } catch (const std::bad_alloc&) {
      thrown = true;
    }
    failed = in_lookup ? lookup.failed > 0 : testing::FailedAllocations() > 0;
    testing::FailAllocations(FailureMode::kNone, 0);
    window = nullptr;
    if (thrown) return kMemory;
    if (result->ok()) return kBody;
    const std::string_view error = result->error().text();
    return error == kBodyOutOfMemory ? kMemory : std::string(error);
  }

  // A pool filled on demand, so that a verification's lookup decodes the root.
  RootPool Pool() const { return BuildRootPool(root_pem_, RootFill::kOnDemand); }

  testing::LoopbackService service_;
  std::string root_pem_;
};

TEST_F(TransportMemoryTest, ARootLookupThatRanOutOfMemoryIsNamedSoAndTriedAgain) {
  // Each allocation of the lookup failing alone. A lookup that answers "not
  // found" fails the verification as a server no root vouches for would, and
  // a root left out for good fails every later one.
  const std::string url = service_.Url("ok");
  Tally tally;
  Tally later;
  bool failed = true;
  for (long n = 0; failed; ++n) {
    const RootPool roots = Pool();
    const std::string outcome = Exchange(roots, url, n, FailureMode::kOnlyNth, true, failed);
    ++tally[outcome];
    if (outcome == kBody) continue;
    bool again = false;
    ++later[Exchange(roots, url, 0, FailureMode::kNone, false, again)];
  }
  std::printf("%s", Show(tally).c_str());
  EXPECT_GT(tally.count(kMemory), 0u) << "no allocation failed in the lookup\n" << Show(tally);
  EXPECT_TRUE(Untrue(tally).empty()) << Show(tally);
  // The same pool with memory enough again.
  EXPECT_EQ(later.size(), 1u) << Show(later);
  EXPECT_EQ(later.count(kBody), 1u) << Show(later);
}

TEST_F(TransportMemoryTest, RootsLostToMemoryWhenFilledUpFrontMakeAFailedVerificationMemory) {
  // Each allocation of the up-front fill failing alone; then an exchange
  // with memory enough, which a store without the root cannot verify.
  const std::string url = service_.Url("ok");
  Tally tally;
  for (long n = 0;; ++n) {
    testing::FailAllocations(FailureMode::kOnlyNth, n);
    std::optional<RootPool> roots;
    try {
      roots.emplace(BuildRootPool(root_pem_, RootFill::kUpFront));
    } catch (const std::bad_alloc&) {
    }
    const bool failed = testing::FailedAllocations() > 0;
    testing::FailAllocations(FailureMode::kNone, 0);
    if (!failed) break;
    bool again = false;
    ++tally[roots ? Exchange(*roots, url, 0, FailureMode::kNone, false, again) : kMemory];
  }
  std::printf("%s", Show(tally).c_str());
  EXPECT_TRUE(Untrue(tally).empty()) << Show(tally);
}

TEST_F(TransportMemoryTest, MemoryRunningOutAnywhereInAnExchangeIsNamedSo) {
  // Every allocation of an exchange with the service, failing alone. The
  // libraries' own words for it include "Out of memory", "decode error",
  // "internal error", "unable to get local issuer certificate", "EE
  // certificate key too weak" and a host name mismatch.
  const std::string url = service_.Url("ok");
  bool failed = true;
  // The first exchange of the process makes what OpenSSL keeps for later.
  ASSERT_EQ(Exchange(Pool(), url, 0, FailureMode::kNone, false, failed), kBody);
  Tally tally;
  failed = true;
  for (long n = 0; failed; ++n) {
    ++tally[Exchange(Pool(), url, n, FailureMode::kOnlyNth, false, failed)];
  }
  std::printf("%s", Show(tally).c_str());
  EXPECT_TRUE(Untrue(tally).empty()) << Show(tally);
}

}  // namespace
}  // namespace tessaline::quote
