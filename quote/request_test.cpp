/*
 * Checks the request headers from the single name up to the finished wire lines, and the error
 * text for a malformed endpoint. Expected lists are compared as whole vectors, so a missing, extra
 * or reordered field fails a test just as a wrong value does.
 */
#include "quote/request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaline::quote {
namespace {

// Spelled out apart from the constant in the code under test, so that changing only one of the two
// fails the tests.
constexpr char kUserAgent[] =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/116.0.0.0 Safari/537.36 Edg/116.0.1938.76";

TEST(CanonicalHeaderNameTest, UpperCasesFirstLetterAndLettersAfterHyphens) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"DNT", "Dnt"},
      {"sec-ch-ua-platform", "Sec-Ch-Ua-Platform"},
      {"content-TYPE", "Content-Type"},
      {"x-1a", "X-1a"},
      {"bad name", "bad name"},  // not a token: left as it is
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(CanonicalHeaderName(in), want) << in;
}

// The third Set spells the first name differently, yet must find it: two fields remain, and "3"
// stands in the first position rather than at the end.
TEST(RequestHeadersTest, LaterSetReplacesInPlaceUnderCanonicalName) {
  RequestHeaders headers;
  headers.Set("x-one", "1");
  headers.Set("X-Two", "2");
  headers.Set("X-ONE", "3");
  const std::vector<HeaderField> want = {{"X-One", "3"}, {"X-Two", "2"}};
  EXPECT_EQ(headers.fields(), want);
}

// The order here is that of the Set calls, not the sorted order of the wire. Names given as "DNT"
// or "sec-ch-ua" are expected in canonical form.
TEST(LatestQuotesHeadersTest, FifteenFieldsInTableOrder) {
  const std::vector<HeaderField> want = {
      {"Accept", "*/*"},
      {"Accept-Language", "zh-CN,zh;q=0.9,en;q=0.8,en-GB;q=0.7,en-US;q=0.6"},
      {"Connection", "keep-alive"},
      {"Content-Length", "0"},
      {"Dnt", "1"},
      {"Origin", "https://www.example.cn"},
      {"Referer", "https://www.example.cn/"},
      {"Sec-Fetch-Dest", "empty"},
      {"Sec-Fetch-Mode", "cors"},
      {"Sec-Fetch-Site", "same-site"},
      {"User-Agent", kUserAgent},
      {"Sec-Ch-Ua",
       "\"Chromium\";v=\"116\", \"Not)A;Brand\";v=\"24\", \"Microsoft Edge\";v=\"116\""},
      {"Sec-Ch-Ua-Mobile", "?0"},
      {"Sec-Ch-Ua-Platform", "\"Windows\""},
      {"Content-Type", "application/json"},
  };
  EXPECT_EQ(LatestQuotesHeaders("https://www.example.cn").fields(), want);
}

// Content-Length is in the model too, but must appear once, right after User-Agent.
// Accept-Encoding is not in the model, so the default closes the list instead of being sorted in
// after Accept.
TEST(WireHeaderLinesTest, AgentLengthSortedFieldsThenTransportEncoding) {
  std::vector<std::string> want = {
      std::string("User-Agent: ") + kUserAgent,
      "Content-Length: 0",
      "Accept: */*",
      "Accept-Language: zh-CN,zh;q=0.9,en;q=0.8,en-GB;q=0.7,en-US;q=0.6",
      "Connection: keep-alive",
      "Content-Type: application/json",
      "Dnt: 1",
      "Origin: https://www.example.cn",
      "Referer: https://www.example.cn/",
      "Sec-Ch-Ua: \"Chromium\";v=\"116\", \"Not)A;Brand\";v=\"24\", \"Microsoft Edge\";v=\"116\"",
      "Sec-Ch-Ua-Mobile: ?0",
      "Sec-Ch-Ua-Platform: \"Windows\"",
      "Sec-Fetch-Dest: empty",
      "Sec-Fetch-Mode: cors",
      "Sec-Fetch-Site: same-site",
      "Accept-Encoding: gzip",
  };
  EXPECT_EQ(WireHeaderLines(LatestQuotesHeaders("https://www.example.cn"), Method::kPost), want);
  // A redirect's GET has no body and so no Content-Length.
  want.erase(want.begin() + 1);
  // Erasing index 1 took out the Content-Length line; everything else must be the same for both
  // methods.
  EXPECT_EQ(WireHeaderLines(LatestQuotesHeaders("https://www.example.cn"), Method::kGet), want);
}

TEST(LatestQuotesRequestTest, AMalformedEndpointIsQuotedWithEscapes) {
  // The endpoint is a build setting, yet its error reaches a terminal: a
  // quote or a control byte in it must not end the quoted text or reach the
  // terminal as it is.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"not a url", R"(parse "not a url": Bad scheme)"},
      {"say \"hi\"", R"(parse "say \"hi\"": Bad scheme)"},
      {"\x1b[31mred\n", R"(parse "\x1b[31mred\n": Bad scheme)"},
      {"https://host\x01name/", R"(parse "https://host\x01name/": Bad hostname)"},
  };
  // The expected texts are raw strings, so a backslash in them is a real character of the message:
  // the single byte 0x1b must come out as the four characters \x1b.
  for (const auto& [endpoint, want] : cases) {
    const util::Result<Request> request = LatestQuotesRequest(endpoint, "https://www.example.cn");
    // Stops the test here on an unexpected success, since error() may be called only on a failed
    // result.
    ASSERT_FALSE(request.ok()) << want;
    EXPECT_EQ(request.error().text(), want);
  }
}

// The model has no User-Agent, so Content-Length leads, with 0 in place of the 99 that was set.
// The host field vanishes, and "br" both sorts between A and B and keeps the gzip default from
// being added.
TEST(WireHeaderLinesTest, ModelFieldsOfTheHttpLayerAreNotRepeated) {
  RequestHeaders headers;
  headers.Set("content-length", "99");
  headers.Set("host", "elsewhere");
  headers.Set("b", "2");
  headers.Set("a", "1");
  headers.Set("accept-encoding", "br");
  const std::vector<std::string> want = {"Content-Length: 0", "A: 1", "Accept-Encoding: br",
                                         "B: 2"};
  EXPECT_EQ(WireHeaderLines(headers, Method::kPost), want);
}

}  // namespace
}  // namespace tessaline::quote
