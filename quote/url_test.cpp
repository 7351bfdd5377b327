#include "quote/url.h"

#include <gtest/gtest.h>

namespace tessaline::quote {
namespace {

TEST(UrlTest, CertificateNameIsTheBareHost) {
  const struct {
    const char* url;
    const char* name;
  } cases[] = {
      {"https://papi.icbc.com.cn/exchanges/ns/getLatest", "papi.icbc.com.cn"},
      {"https://PAPI.icbc.com.cn:8443/x", "PAPI.icbc.com.cn"},  // OpenSSL ignores case
      {"https://papi.icbc.com.cn./x", "papi.icbc.com.cn"},      // a final dot
      {"https://127.0.0.1:4443/x", "127.0.0.1"},
      {"https://[::1]:4443/x", "::1"},
      {"https://user:secret@example.cn/", "example.cn"},
      {"not a url", ""},
      // A host that has no punycode form names nothing to verify.
      {"https://\xff\xfe.example.cn/x", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CertificateName(c.url), c.name) << c.url;
}

TEST(UrlTest, SchemeAndProblems) {
  EXPECT_EQ(UrlScheme("HTTPS://example.cn/"), "https");
  EXPECT_EQ(UrlScheme("file:///etc/passwd"), "file");
  EXPECT_EQ(UrlScheme("gopher://example.cn/"), "gopher");
  EXPECT_EQ(UrlScheme("no scheme"), std::nullopt);
  EXPECT_EQ(UrlProblem("https://example.cn/"), std::nullopt);
  EXPECT_EQ(UrlProblem("not a url"), "Bad scheme");
}

TEST(UrlTest, HidesOnlyThePassword) {
  const struct {
    const char* url;
    const char* shown;
  } cases[] = {
      {"https://user:secret@example.cn/x", "https://user:***@example.cn/x"},
      {"https://user@example.cn/x", "https://user@example.cn/x"},
      // A user without a password, and a port: the port's colon is no password's.
      {"https://user@example.cn:8443/x", "https://user@example.cn:8443/x"},
      {"https://user:@example.cn:8443/x", "https://user:***@example.cn:8443/x"},
      {"https://example.cn/a:b@c", "https://example.cn/a:b@c"},  // '@' outside the authority
      {"https://example.cn:443/", "https://example.cn:443/"},
      {"no scheme:pw@host", "no scheme:pw@host"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithoutPassword(c.url), c.shown) << c.url;
}

}  // namespace
}  // namespace tessaline::quote
