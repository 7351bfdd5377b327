/*
 * Runs GetLatest over a fake transport with a fixed answer and checks the request it sends and the
 * records or error text it returns. Get and ErrorOf wrap one exchange for tests that look only at
 * the result; the others keep the transport, to read the requests it recorded or to set its
 * buffer's spare room. The cases follow the stages in order: building the request, the exchange,
 * decoding, then judging the code.
 */
#include "quote/get_latest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quote/request.h"
#include "tests/support/fake_transport.h"

namespace tessaline::quote {
namespace {

using testing::FakeTransport;

constexpr char kEndpoint[] = "https://papi.example.cn/exchanges/ns/getLatest";
constexpr char kWebOrigin[] = "https://www.example.cn";

// What GetLatest makes of the transport's `answer`.
util::Result<Quotations> Get(util::Result<std::string> answer) {
  // The transport is gone when Get returns, so the result has to own the body that its records
  // view.
  FakeTransport transport(std::move(answer));
  return GetLatest(transport, kEndpoint, kWebOrigin);
}

// Copies the text out, since the result that holds it ends with this function. Success gives a
// marker, so an unexpected one shows up as a readable mismatch.
std::string ErrorOf(util::Result<std::string> answer) {
  const util::Result<Quotations> result = Get(std::move(answer));
  return result.ok() ? "(no error)" : std::string(result.error().text());
}

TEST(GetLatestTest, PostsTheFifteenFieldsToTheEndpoint) {
  FakeTransport transport(std::string(R"({"code":0})"));
  ASSERT_TRUE(GetLatest(transport, kEndpoint, kWebOrigin).ok());
  // Makes sure there is a request before the first is read, and that it was sent just once.
  ASSERT_EQ(transport.requests().size(), 1u);
  const Request& sent = transport.requests()[0];
  EXPECT_EQ(sent.method, Method::kPost);
  EXPECT_EQ(sent.url, kEndpoint);
  // Compares with what LatestQuotesHeaders builds for the same origin, so this checks that the
  // fields arrive intact, not what they contain.
  EXPECT_EQ(sent.headers.fields(), LatestQuotesHeaders(kWebOrigin).fields());
}

TEST(GetLatestTest, AMalformedEndpointFailsBeforeAnythingIsSent) {
  // The answer would be a success, so an error can only come from a step before the exchange.
  FakeTransport transport(std::string(R"({"code":0})"));
  const util::Result<Quotations> result = GetLatest(transport, "not a url", kWebOrigin);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text(), "parse \"not a url\": Bad scheme");
  EXPECT_TRUE(transport.requests().empty());
}

// The last text reports memory running out, but it arrives as an ordinary error and is not
// replaced by the text of GetLatest's own stage.
TEST(GetLatestTest, TheTransportsErrorIsPassedUpUnchanged) {
  for (const std::string error : {
           "Post \"https://papi.example.cn/exchanges/ns/getLatest\": SSL certificate problem: "
           "unable to get local issuer certificate",
           "unexpected EOF",
           "out of memory while reading the body",
       }) {
    EXPECT_EQ(ErrorOf(util::Error{error}), error);
  }
}

TEST(GetLatestTest, TheDecodersErrorIsPassedUpUnchanged) {
  const struct {
    const char* body;
    const char* error;
  } cases[] = {
      {"", "unexpected end of JSON input"},
      {"<html><body>Not Found</body></html>",
       "invalid character '<' looking for beginning of value"},
      // A code that is not a number fails before it is judged, "0" too.
      {R"({"code":"0","data":[]})",
       "json: cannot unmarshal string into field GetLatestBody.code of type int32"},
      {R"({"code":0,"data":[{"cashBuy":709.1}]})",
       "json: cannot unmarshal number into field GetLatestData.data.cashBuy of type string"},
  };
  // The last body has code 0 and still fails: a decoding error is returned before the code is
  // looked at, and no partial records come with it.
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(std::string(c.body)), c.error) << c.body;
}

TEST(GetLatestTest, ACodeOtherThanZeroQuotesTheWholeBody) {
  // Pairs a body with its code as the error spells it. Line breaks and the final newline must
  // survive byte for byte, and -2147483648 is the lowest code an int32 holds.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{\"code\": 1,\r\n \"message\": \"系统繁忙，请稍后再试\",\n \"data\": null}\n", "1"},
      {R"({"code": -1, "data": null})", "-1"},
      {R"({"code":-2147483648})", "-2147483648"},
      // Records that come with such a code are not returned.
      {R"({"code":7,"data":[{"currencyENName":"USD"}]})", "7"},
  };
  for (const auto& [body, code] : cases) {
    const std::string error = "resp code is " + code + ", body is " + body;
    // Whether the body's buffer has room for the text's head or not.
    for (const std::size_t spare : {std::size_t{0}, error.size()}) {
      FakeTransport transport(body);
      // With no spare room the buffer has to grow to take the head. The other size is more than
      // enough: for code 7 the head is 24 bytes, and the spare room is that plus the body's
      // length.
      transport.set_spare_capacity(spare);
      const util::Result<Quotations> result = GetLatest(transport, kEndpoint, kWebOrigin);
      ASSERT_FALSE(result.ok()) << body;
      EXPECT_EQ(result.error().text(), error) << spare << " bytes spare";
    }
  }
}

TEST(GetLatestTest, CodeZeroGivesTheRecordsInTheirOrder) {
  const util::Result<Quotations> result =
      Get(std::string(R"({"code":0,"message":"success","data":[)"
                      R"({"currencyENName":"USD","cashBuy":"709.10"},)"
                      R"({"currencyENName":"JPY","cashBuy":"4.4580"}]})"));
  ASSERT_TRUE(result.ok()) << result.error().text();
  const QuoteList& records = result->records();
  // Checked before the records are indexed, as reading past the end would be undefined.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].CurrencyENName, "USD");
  // The price stays text, so its trailing zero is kept; as a number it would come back as 709.1.
  EXPECT_EQ(records[0].CashBuy, "709.10");
  EXPECT_EQ(records[1].CurrencyENName, "JPY");
  EXPECT_EQ(records[1].CashBuy, "4.4580");
}

// A body that is just null counts as code 0 too, because records are returned for no other code.
TEST(GetLatestTest, CodeZeroWithDataEmptyNullOrAbsentIsAnEmptyList) {
  for (const char* body : {R"({"code":0,"data":[]})", R"({"code":0,"data":null})",
                           R"({"code":0,"message":"success"})", "null"}) {
    const util::Result<Quotations> result = Get(std::string(body));
    ASSERT_TRUE(result.ok()) << body << ": " << result.error().text();
    EXPECT_TRUE(result->records().empty()) << body;
  }
}

}  // namespace
}  // namespace tessaline::quote
