#include "quote/curl_transport.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/conf.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "quote/ceilings.h"
#include "quote/client.h"
#include "quote/request.h"
#include "quote/roots.h"
#include "quote/roots_impl.h"
#include "quote/transport_init.h"
#include "tests/support/loopback_service.h"
#include "tests/support/test_support.h"

namespace tessaline::quote {
namespace {

constexpr char kWebOrigin[] = "https://www.example.cn";

// The time-out of the exchanges that the service answers at once: far more
// than any of them takes however slow the machine, so that only a stall
// meets it.
constexpr std::chrono::milliseconds kAmpleTimeOut{30'000};
constexpr TransportLimits kAmpleLimits{kAmpleTimeOut, kMaxBodyBytes};

// The time-out the time-out tests give the transport; doubled, try after try,
// up to kLongestTimeOut where an earlier part of the exchange must be over
// before it strikes.
constexpr std::chrono::milliseconds kShortTimeOut{1000};
constexpr std::chrono::milliseconds kLongestTimeOut{8000};

// How long the service keeps a stalled answer open: far beyond every
// time-out the tests give, so that the time-out always comes first however
// slow the machine, yet a transport that never timed out would still fail
// within the test's own time limit. The service lets go at once when the
// transport hangs up.
constexpr char kStall[] = "20";

// The body of the service's /ok answer, and of /code-error.
constexpr char kOkBody[] =
    R"({"code": 0, "message": "success", "data": [{"currencyType": "1", "currencyCHName": )"
    R"("美元", "currencyENName": "USD", "reference": "710.52", "foreignBuy": "709.10", )"
    R"("foreignSell": "712.09", "cashBuy": "709.10", "cashSell": "712.09", "publishDate": )"
    R"("2025-11-04", "publishTime": "10:30:00"}, {"currencyType": "13", "currencyCHName": )"
    R"("日元", "currencyENName": "JPY", "reference": "4.6214", "foreignBuy": "4.6010", )"
    R"("foreignSell": "4.6380", "cashBuy": "4.4580", "cashSell": "4.6380", "publishDate": )"
    R"("2025-11-04", "publishTime": "10:30:00"}]})";
constexpr char kCodeErrorBody[] =
    "{\"code\": 1,\r\n \"message\": \"系统繁忙，请稍后再试\",\n \"data\": null}\n";

// The text of a body an exchange returned: the one place that knows the
// body's type.
std::string TextOf(const util::ByteBuffer& body) { return std::string(body.view()); }

// The error that ends an exchange with `url` when it meets no answer in time.
std::string HeaderTimeOut(const std::string& url) {
  return "Post \"" + url +
         "\": context deadline exceeded (Client.Timeout exceeded while awaiting headers)";
}

class CurlTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeTransport();
    ASSERT_TRUE(service_.started()) << service_.failure();
    test_roots_ = BuildRootPool(service_.ReadCert("root.pem"), Fill());
    ASSERT_EQ(test_roots_.size(), 1u);
  }

  // How the pools of the test fill their trust stores.
  virtual RootFill Fill() const { return BuiltRootFill(); }

  // The body of one exchange with `url` through a new transport, or, when
  // it failed, "(error) " and the error.
  static std::string Exchange(const std::string& url, const RootPool* roots,
                              TransportLimits limits = kAmpleLimits) {
    const std::unique_ptr<Transport> transport = MakeCurlTransport(roots, limits);
    const auto result = transport->Exchange({Method::kPost, url, LatestQuotesHeaders(kWebOrigin)});
    return result.ok() ? TextOf(*result) : "(error) " + std::string(result.error().text());
  }
  std::string BodyOf(const std::string& url, TransportLimits limits = kAmpleLimits) const {
    return Exchange(url, &test_roots_, limits);
  }
  // The error of an exchange, or, when it succeeded, "(body) " and the body.
  static std::string ErrorOf(const std::string& url, const RootPool* roots,
                             TransportLimits limits = kAmpleLimits) {
    std::string outcome = Exchange(url, roots, limits);
    constexpr std::string_view kError = "(error) ";
    if (outcome.rfind(kError, 0) == 0) return outcome.substr(kError.size());
    return "(body) " + outcome;
  }
  std::string ErrorOf(const std::string& url, TransportLimits limits = kAmpleLimits) const {
    return ErrorOf(url, &test_roots_, limits);
  }
  std::string ErrorWithTimeOut(const std::string& url, std::chrono::milliseconds time_out) const {
    return ErrorOf(url, {time_out, kMaxBodyBytes});
  }

  // The error of an exchange with `url` whose time-out must strike after an
  // earlier part of it is over (a redirect followed, the headers read). On a
  // slow machine a short time-out may strike within that part, giving the
  // error `too_early`; then the exchange is made again with twice the
  // time-out, so that the verdict never depends on the machine's speed.
  std::string ErrorOfALaterTimeOut(const std::string& url, const std::string& too_early) const {
    std::string error;
    for (auto time_out = kShortTimeOut; time_out <= kLongestTimeOut; time_out *= 2) {
      error = ErrorWithTimeOut(url, time_out);
      if (error != too_early) break;
    }
    return error;
  }

  std::string HostPort() const { return "127.0.0.1:" + std::to_string(service_.port("main")); }

  // How many connections the trap listener has seen, as the service says.
  std::string TrapHits() const {
    std::string body = BodyOf(service_.Url("trap-hits"));
    constexpr std::string_view kBefore = R"({"code": 0, "data": [{"reference": ")";
    constexpr std::string_view kAfter = R"("}]})";
    if (body.rfind(kBefore, 0) != 0 || body.size() < kBefore.size() + kAfter.size()) return body;
    return body.substr(kBefore.size(), body.size() - kBefore.size() - kAfter.size());
  }

  testing::LoopbackService service_;
  RootPool test_roots_;
};

constexpr char kUserAgentLine[] =
    "User-Agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like "
    "Gecko) Chrome/116.0.0.0 Safari/537.36 Edg/116.0.1938.76\r\n";
constexpr char kFieldLines[] =
    "Accept: */*\r\n"
    "Accept-Language: zh-CN,zh;q=0.9,en;q=0.8,en-GB;q=0.7,en-US;q=0.6\r\n"
    "Connection: keep-alive\r\n"
    "Content-Type: application/json\r\n"
    "Dnt: 1\r\n"
    "Origin: https://www.example.cn\r\n"
    "Referer: https://www.example.cn/\r\n"
    "Sec-Ch-Ua: \"Chromium\";v=\"116\", \"Not)A;Brand\";v=\"24\", \"Microsoft Edge\";v=\"116\"\r\n"
    "Sec-Ch-Ua-Mobile: ?0\r\n"
    "Sec-Ch-Ua-Platform: \"Windows\"\r\n"
    "Sec-Fetch-Dest: empty\r\n"
    "Sec-Fetch-Mode: cors\r\n"
    "Sec-Fetch-Site: same-site\r\n"
    "Accept-Encoding: gzip\r\n";

TEST_F(CurlTransportTest, SendsTheRequestByteForByte) {
  EXPECT_EQ(BodyOf(service_.Url("echo")),
            "POST /echo/exchanges/ns/getLatest HTTP/1.1\r\n"
            "Host: " +
                HostPort() + "\r\n" + kUserAgentLine + "Content-Length: 0\r\n" + kFieldLines +
                "\r\n");
  EXPECT_EQ(BodyOf(service_.Url("alpn")), "http/1.1");  // HTTP/2 not offered
}

TEST_F(CurlTransportTest, ReturnsTheBodyPlainOrInflatedWhateverTheStatus) {
  for (const char* scenario :
       {"ok", "ok-gzip", "gzip-fault/members", "json-500", "http10-no-length"}) {
    EXPECT_EQ(BodyOf(service_.Url(scenario)), kOkBody) << scenario;
  }
  EXPECT_EQ(BodyOf(service_.Url("empty")), R"({"code":0,"data":[]})");
  EXPECT_EQ(BodyOf(service_.Url("code-error")), kCodeErrorBody);
  EXPECT_EQ(BodyOf(service_.Url("code-error-gzip")), kCodeErrorBody);
  // An HTML page is a body like any other; the status is not reported.
  const std::string html = BodyOf(service_.Url("html-404"));
  EXPECT_EQ(html.rfind("<html>", 0), 0u) << html;
}

TEST_F(CurlTransportTest, AnswersInOtherCodingsAreTakenAsTheyCame) {
  // Only gzip is asked for and decoded; whoever reads the body judges the rest.
  for (const char* coding : {"x-bogus", "identity", "deflate"}) {
    EXPECT_EQ(BodyOf(service_.Url(std::string("encoded/") + coding)), kOkBody) << coding;
  }
  // A zstd frame of 1 GiB of zeros, not inflated: its 32 KiB as they came.
  const std::string frame = BodyOf(service_.Url("zstd-bomb/1024"));
  EXPECT_EQ(frame.size(), 6u + 8192u * 4u);
  EXPECT_EQ(frame.substr(0, 4), "\x28\xb5\x2f\xfd");
}

TEST_F(CurlTransportTest, TheFirstContentEncodingFieldDecides) {
  // The body is gzip-compressed when the first field says gzip, as it is
  // when the first says identity; the second field is ignored either way.
  for (const char* fields : {"gzip/identity", "identity/gzip", "gzip/x-bogus"}) {
    EXPECT_EQ(BodyOf(service_.Url(std::string("encoded-twice/") + fields)), kOkBody) << fields;
  }
}

TEST_F(CurlTransportTest, TakesStatusLinesAndFieldsAsLibcurlReadsThem) {
  // Status lines with two blanks, in lower case or without the blank before
  // the reason; a 302 whose Location is a form feed, which names nothing; an
  // interim answer whose Location is not the final answer's; gzip named in
  // odd case between tabs.
  for (const char* answer : {"two-blanks", "lower-case", "no-reason-blank", "form-feed-location",
                             "interim", "gzip-between-tabs"}) {
    EXPECT_EQ(BodyOf(service_.Url(std::string("raw/") + answer)), kOkBody) << answer;
  }
}

TEST_F(CurlTransportTest, RefusesWhatLibcurlRefusesInItsWords) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"status-2000", "Unsupported response code in HTTP response"},
      {"no-status", "Unsupported HTTP version in response"},
      {"tab", "Unsupported HTTP version in response"},
      {"no-head", "Received HTTP/0.9 when not allowed"},
  };
  for (const auto& [answer, cause] : cases) {
    const std::string url = service_.Url("raw/" + answer);
    EXPECT_EQ(ErrorOf(url), "Post \"" + url + "\": " + cause);
  }
  // A redirect whose Location libcurl shows, unfolded, but does not take.
  const std::string url = service_.Url("raw/folded-location");
  EXPECT_EQ(ErrorOf(url),
            "Post \"" + url + "\": failed to parse Location header \"/ok/exchanges/ns/getLatest\"");
}

TEST_F(CurlTransportTest, AnswerErrorsKeepTheirOwnWording) {
  struct Case {
    std::string scenario;
    std::string error;
  };
  const std::string post = "Post \"" + service_.Url("reset") + "\": ";
  const std::vector<Case> cases = {
      // Body read errors are the cause alone.
      {"truncated-body", "unexpected EOF"},
      {"chunked-cut", "unexpected EOF"},
      {"truncated-gzip", "unexpected EOF"},
      {"corrupt-gzip", "gzip: invalid header"},
      {"gzip-fault/trailing", "gzip: invalid header"},
      {"gzip-fault/checksum", "gzip: invalid checksum"},
      {"gzip-fault/length", "gzip: invalid checksum"},
      {"gzip-fault/data", "gzip: corrupt data"},
      // Before the headers, method and URL come first.
      {"reset", post + "Recv failure: Connection reset by peer"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(service_.Url(c.scenario)), c.error) << c.scenario;
}

TEST_F(CurlTransportTest, TimesOutAwaitingHeaders) {
  // A service that reads the request and says nothing.
  const std::string url = service_.Url(std::string("slow-headers/") + kStall);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ErrorWithTimeOut(url, kShortTimeOut), HeaderTimeOut(url));
  // The transport waited the time-out it was given, not less; how far past
  // it the transport woke depends on the machine.
  EXPECT_GE(std::chrono::steady_clock::now() - start, kShortTimeOut * 9 / 10);
}

TEST_F(CurlTransportTest, TimesOutAwaitingHeadersNamingTheRedirectTarget) {
  const std::string url = service_.Url(std::string("redirect-to/slow-headers/") + kStall);
  const std::string target = service_.Url(std::string("slow-headers/") + kStall);
  EXPECT_EQ(ErrorOfALaterTimeOut(url, HeaderTimeOut(url)), HeaderTimeOut(target));
}

TEST_F(CurlTransportTest, ARedirectAnswersStalledBodyIsTheTransportsError) {
  // The 307's own body stops; it is not the body the exchange returns.
  const std::string url = service_.Url(std::string("redirect-stall/") + kStall);
  EXPECT_EQ(ErrorWithTimeOut(url, kShortTimeOut), HeaderTimeOut(url));
}

TEST_F(CurlTransportTest, TimesOutReadingTheBody) {
  const std::string url = service_.Url(std::string("slow-body/") + kStall);
  EXPECT_EQ(
      ErrorOfALaterTimeOut(url, HeaderTimeOut(url)),
      "context deadline exceeded (Client.Timeout or context cancellation while reading body)");
}

TEST_F(CurlTransportTest, ATimeOutAlreadySpentSendsNothing) {
  // To libcurl a time-out of 0 means none; the transport's own count of the
  // time left must end the exchange before it connects.
  const std::string trap = service_.Url("ok", "trap");
  for (const auto spent : {std::chrono::milliseconds(0), std::chrono::milliseconds(-1)}) {
    EXPECT_EQ(ErrorWithTimeOut(trap, spent), HeaderTimeOut(trap)) << spent.count() << " ms";
    const std::string redirect = service_.Url("redirect/307/1");
    EXPECT_EQ(ErrorWithTimeOut(redirect, spent), HeaderTimeOut(redirect)) << spent.count();
  }
  EXPECT_EQ(TrapHits(), "0");
}

TEST_F(CurlTransportTest, FollowsNineRedirectsAndStopsAtTheTenth) {
  const std::string capture = BodyOf(service_.Url("redirect/307/9"));
  EXPECT_EQ(capture.rfind("POST /redirect/307/0/", 0), 0u) << capture;
  // The tenth redirect answer came for /redirect-loop/9; its target is named.
  EXPECT_EQ(ErrorOf(service_.Url("redirect-loop/0")),
            "Post \"" + service_.Url("redirect-loop/10") + "\": stopped after 10 redirects");
}

TEST_F(CurlTransportTest, RedirectStatusDecidesTheMethod) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"301", "GET"}, {"302", "GET"}, {"303", "GET"}, {"307", "POST"}, {"308", "POST"}};
  for (const auto& [status, method] : cases) {
    // The GET has no body, so it states no Content-Length; the redirect's
    // cookie is not sent back.
    EXPECT_EQ(BodyOf(service_.Url("redirect/" + status + "/1")),
              method + " /redirect/" + status + "/0/exchanges/ns/getLatest HTTP/1.1\r\nHost: " +
                  HostPort() + "\r\n" + kUserAgentLine +
                  (method == "POST" ? "Content-Length: 0\r\n" : "") + kFieldLines + "\r\n")
        << status;
  }
}

TEST_F(CurlTransportTest, AnyOtherStatusOrAnEmptyLocationIsTheFinalAnswer) {
  // Other statuses are final even with a Location: their body is the
  // answer's, empty or not (libcurl itself would follow any 3xx).
  for (const char* status : {"300", "304", "305"}) {
    EXPECT_EQ(BodyOf(service_.Url(std::string("redirect/") + status + "/1")), "") << status;
  }
  for (const char* status : {"200", "201", "300", "305", "399", "404"}) {
    EXPECT_EQ(BodyOf(service_.Url(std::string("located/") + status)), kOkBody) << status;
  }
  // So is a redirect status whose Location is empty: it names nothing to follow.
  for (const char* status : {"301", "302", "303", "307", "308"}) {
    EXPECT_EQ(BodyOf(service_.Url(std::string("empty-location/") + status)), kOkBody) << status;
  }
}

TEST_F(CurlTransportTest, NeverUsesAProxyFromTheEnvironment) {
  const std::string trap = "http://127.0.0.1:" + std::to_string(service_.port("trap"));
  // The trap counts a plain connection, so a proxy attempt would show. The
  // probe proves the count works; the service counts it on its own thread,
  // so wait until it has.
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(service_.port("trap")));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(probe);
  for (int tries = 0; TrapHits() != "1" && tries < 400; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(TrapHits(), "1");

  testing::ScopedEnv env;
  for (const char* name :
       {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    env.Set(name, trap);
  }
  env.Set("NO_PROXY", "example.invalid");
  env.Set("no_proxy", "example.invalid");
  EXPECT_EQ(BodyOf(service_.Url("ok")), kOkBody);
  EXPECT_EQ(TrapHits(), "1");  // the probe alone
}

// The handshake's trust, with each way of filling a pool's store that this
// build has: on demand where the TLS library takes custom lookups, and up
// front as everywhere else (LibreSSL).
class CurlTransportTrustTest : public CurlTransportTest,
                               public ::testing::WithParamInterface<RootFill> {
 protected:
  void SetUp() override {
    if (GetParam() == RootFill::kOnDemand && BuiltRootFill() != RootFill::kOnDemand) {
      GTEST_SKIP() << "this build fills every trust store up front";
    }
    CurlTransportTest::SetUp();
  }
  RootFill Fill() const override { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Fills, CurlTransportTrustTest,
                         ::testing::Values(RootFill::kUpFront, RootFill::kOnDemand),
                         [](const ::testing::TestParamInfo<RootFill>& fill) {
                           return fill.param == RootFill::kUpFront ? "UpFront" : "OnDemand";
                         });

TEST_P(CurlTransportTrustTest, TrustsOnlyThePoolWhateverTheHostStoreSays) {
  EXPECT_EQ(BodyOf(service_.Url("ok")), kOkBody);

  testing::ScopedEnv env;
  env.Set("SSL_CERT_FILE", service_.CertPath("other-root.pem"));
  env.Set("CURL_CA_BUNDLE", service_.CertPath("other-root.pem"));
  env.Set("SSL_CERT_DIR", service_.CertPath(""));
  const std::string url = service_.Url("ok", "other-root");
  EXPECT_EQ(
      ErrorOf(url),
      "Post \"" + url + "\": SSL certificate problem: unable to get local issuer certificate");

  // The shipped bundle lacks the test root, even when the host store names it.
  env.Set("SSL_CERT_FILE", service_.CertPath("root.pem"));
  env.Set("CURL_CA_BUNDLE", service_.CertPath("root.pem"));
  const RootPool shipped = BuildRootPool(testing::ShippedBundle(), Fill());
  EXPECT_EQ(ErrorOf(service_.Url("ok"), &shipped),
            "Post \"" + service_.Url("ok") +
                "\": SSL certificate problem: unable to get local issuer certificate");

  // And a transport without roots trusts nothing at all.
  EXPECT_EQ(ErrorOf(service_.Url("ok"), nullptr),
            "Post \"" + service_.Url("ok") +
                "\": SSL certificate problem: unable to get local issuer certificate");
}

TEST_P(CurlTransportTrustTest, VerifiesHostNameAndValidity) {
  struct Case {
    std::string url;
    std::string cause;
  };
  const std::string cn_only_port = std::to_string(service_.port("cn-only"));
  const std::vector<Case> cases = {
      {service_.Url("ok", "wrong-host"), "SSL certificate problem: IP address mismatch"},
      {service_.Url("ok", "expired"), "SSL certificate problem: certificate has expired"},
      // The name is looked for in subjectAltName only, for an address and
      // for a host name alike, and the handshake itself fails.
      {service_.Url("ok", "cn-only"), "SSL certificate problem: IP address mismatch"},
      {"https://localhost:" + cn_only_port + "/ok", "SSL certificate problem: hostname mismatch"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.url), "Post \"" + c.url + "\": " + c.cause);
}

TEST_P(CurlTransportTrustTest, ARedirectToAnotherNameHoldsItsCertificateToThatName) {
  // The server of localhost-only holds the name localhost alone, that of
  // address-only the address 127.0.0.1 alone; the main server holds both.
  const auto by_name = [this](const std::string& scenario, const std::string& listener) {
    return "https://localhost:" + std::to_string(service_.port(listener)) + "/" + scenario +
           "/exchanges/ns/getLatest";
  };
  const std::string mismatch = "\": SSL certificate problem: ";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {service_.Url("redirect-host/localhost/localhost-only/ok"), kOkBody},
      {by_name("redirect-host/127.0.0.1/address-only/ok", "main"), kOkBody},
      {service_.Url("redirect-host/localhost/address-only/ok"),
       "(error) Post \"" + by_name("ok", "address-only") + mismatch + "hostname mismatch"},
      {by_name("redirect-host/127.0.0.1/localhost-only/ok", "main"),
       "(error) Post \"" + service_.Url("ok", "localhost-only") + mismatch + "IP address mismatch"},
  };
  for (const auto& [url, outcome] : cases) EXPECT_EQ(BodyOf(url), outcome) << url;
}

TEST_F(CurlTransportTest, RefusesWeakKeysAndSignaturesWhateverTheLibraryStartsWith) {
  // A configuration loaded into the process stands for a TLS library whose
  // own level is 0 (upstream OpenSSL 3.0 starts at 1, this host's at 2).
  testing::ScopedTempDir dir;
  const std::filesystem::path config = dir.path() / "seclevel0.cnf";
  std::ofstream(config) << "openssl_conf = init\n[init]\nssl_conf = ssl\n[ssl]\n"
                           "system_default = tls\n[tls]\nCipherString = DEFAULT:@SECLEVEL=0\n";
  ASSERT_EQ(CONF_modules_load_file(config.c_str(), nullptr, 0), 1);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"weak-key", "EE certificate key too weak"},  // RSA-1024
      {"sha1", "CA signature digest algorithm too weak"},
  };
  for (const auto& [listener, cause] : cases) {
    const std::string url = service_.Url("ok", listener);
    EXPECT_EQ(ErrorOf(url), "Post \"" + url + "\": SSL certificate problem: " + cause);
  }
  CONF_modules_unload(1);
}

TEST_F(CurlTransportTest, ConnectionFailuresNameMethodAndUrl) {
  // The trap accepts and closes at once, in the middle of the handshake.
  const std::string trap = service_.Url("ok", "trap");
  EXPECT_EQ(ErrorOf(trap), "Post \"" + trap +
                               "\": OpenSSL SSL_connect: SSL_ERROR_SYSCALL in "
                               "connection to 127.0.0.1:" +
                               std::to_string(service_.port("trap")));

  // A port nobody listens on: bound, never listened, so connecting is refused.
  const int unused = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(unused, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(getsockname(unused, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string url = "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/ok";
  const std::string error = ErrorOf(url);
  close(unused);
  EXPECT_EQ(error.rfind("Post \"" + url + "\": Failed to connect to 127.0.0.1 port ", 0), 0u)
      << error;
  EXPECT_NE(error.find("Couldn't connect to server"), std::string::npos) << error;
}

TEST_F(CurlTransportTest, FollowsRedirectsToHttpsOnly) {
  // The service redirects to http:// on the trap listener, which counts hits.
  const std::string target =
      "http://127.0.0.1:" + std::to_string(service_.port("trap")) + "/ok/exchanges/ns/getLatest";
  EXPECT_EQ(ErrorOf(service_.Url("redirect-http")),
            "Post \"" + target + "\": refusing a redirect to a plain http:// address");
  EXPECT_EQ(TrapHits(), "0");

  // Other schemes are named, lower-cased, as the one not supported.
  struct Case {
    std::string written;
    std::string target;
    std::string scheme;
  };
  const std::vector<Case> cases = {
      {"file", "file:///ok/exchanges/ns/getLatest", "file"},
      {"FTP", "ftp://127.0.0.1/ok/exchanges/ns/getLatest", "ftp"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf(service_.Url("redirect-scheme/" + c.written)),
              "Post \"" + c.target + "\": unsupported protocol scheme \"" + c.scheme + "\"")
        << c.written;
  }
}

TEST_F(CurlTransportTest, ControlBytesOfARedirectAreEscaped) {
  // libcurl cannot resolve a Location holding control bytes, and hands it on
  // as it came: ESC, \x01, U+009B and a byte that is not UTF-8.
  const std::string url = service_.Url("redirect-control");
  EXPECT_EQ(ErrorOf(url), "Post \"" + url +
                              "\": failed to parse Location header "
                              "\"/reset/\\x1b[31m\\x01\\u009b\\xff/exchanges/ns/getLatest\"");
}

TEST_F(CurlTransportTest, ErrorTextsHideAPasswordInTheUrl) {
  const std::string port = std::to_string(service_.port("trap"));
  const std::string error = ErrorOf("https://user:secret@127.0.0.1:" + port + "/ok");
  EXPECT_EQ(error.rfind("Post \"https://user:***@127.0.0.1:" + port + "/ok\": ", 0), 0u) << error;
  EXPECT_EQ(error.find("secret"), std::string::npos) << error;
}

TEST_F(CurlTransportTest, StopsReadingAtTheBodyLimit) {
  // The transport applies the limit it is given, here 4 KiB; the reader's
  // tests prove the real 64 MiB in memory. The error names the real limit.
  constexpr std::size_t kLimit = 4096;
  const std::string too_large = "the answer's body is larger than 64 MiB";
  // The limit exactly is taken, a valid answer padded with blanks, plain or
  // inflated; one byte more is not, counted after decompression; nor is a
  // gzip bomb of 8 GiB.
  const std::string padded = R"({"code":0,"data":[]})" + std::string(kLimit - 20, ' ');
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"sized/4096", padded},
      {"gzip-sized/4096", padded},
      {"sized/4097", "(error) " + too_large},
      {"gzip-sized/4097", "(error) " + too_large},
      {"gzip-bomb/8192", "(error) " + too_large},
  };
  for (const auto& [scenario, outcome] : cases) {
    EXPECT_EQ(BodyOf(service_.Url(scenario), {kAmpleTimeOut, kLimit}), outcome) << scenario;
  }
}

TEST_F(CurlTransportTest, TakesALargeBodyWhole) {
  // 1 MiB in many pieces.
  const std::string record = R"({"currencyCHName":")" + std::string(1024, 'x') + "\"}";
  std::string expected = R"({"code":0,"data":[)";
  for (int i = 0; i < 1024; ++i) expected += (i == 0 ? "" : ",") + record;
  expected += "]}";
  const std::string body = BodyOf(service_.Url("big/1"));
  EXPECT_EQ(body.size(), expected.size());
  EXPECT_TRUE(body == expected);
}

// What the program's client adds to the transport: no trust until the roots
// come, and the decode of the body.
class ServiceClientTest : public CurlTransportTest {};

TEST_F(ServiceClientTest, TrustsNoServerUntilItsRootsAreInstalled) {
  ServiceClient client(service_.Url("ok"), kWebOrigin);
  const util::Result<Quotations> untrusted = client.GetLatest();
  ASSERT_FALSE(untrusted.ok());
  EXPECT_EQ(untrusted.error().text(),
            "Post \"" + service_.Url("ok") +
                "\": SSL certificate problem: unable to get local issuer certificate");

  client.InstallTransport(test_roots_);
  const util::Result<Quotations> quotes = client.GetLatest();
  ASSERT_TRUE(quotes.ok()) << quotes.error().text();
  ASSERT_EQ(quotes->records().size(), 2u);
  EXPECT_EQ(quotes->records()[1].CurrencyCHName, "日元");
}

}  // namespace
}  // namespace tessaline::quote
