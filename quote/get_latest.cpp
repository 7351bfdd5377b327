#include "quote/get_latest.h"

#include <cstdint>
#include <string>
#include <utility>

#include "quote/decode.h"
#include "quote/request.h"

namespace tessaline::quote {
namespace {

// Memory running out in a stage of GetLatest, outside the body's own growth
// (kBodyOutOfMemory, quote/body_reader.h).
constexpr std::string_view kRequestOutOfMemory = "out of memory while sending the request";
constexpr std::string_view kDecodeOutOfMemory = "out of memory while decoding the body";

// "resp code is %d, body is %s"
constexpr std::string_view kCodeErrorHead = "resp code is ";
constexpr std::string_view kCodeErrorMiddle = ", body is ";

// "resp code is <code>, body is <body>", built in the body's own buffer when
// it has room for the head, as it has unless its size hit its capacity
// exactly; otherwise in a buffer of exactly the size needed. Either way the
// body, up to its ceiling, is held once, or twice only for the moment of the
// copy (growing the body itself would double its buffer).
util::Error CodeError(std::int32_t code, std::string body) {
  std::string head(kCodeErrorHead);
  head += std::to_string(code);
  head += kCodeErrorMiddle;
  if (body.capacity() - body.size() >= head.size()) {
    body.insert(0, head);
    return util::Error{std::move(body)};
  }
  std::string text;
  text.reserve(head.size() + body.size());
  text += head;
  text += body;
  return util::Error{std::move(text)};
}

// The request built and exchanged: the answer's body.
util::Result<std::string> FetchBody(Transport& transport, std::string_view endpoint,
                                    std::string_view web_origin) {
  util::Result<Request> request = LatestQuotesRequest(endpoint, web_origin);
  if (!request.ok()) return std::move(request).error();
  return transport.Exchange(*request);
}

// The body decoded and its code judged.
util::Result<QuoteList> ReadAnswer(std::string body) {
  util::Result<GetLatestBody> decoded = DecodeGetLatestBody(body);
  if (!decoded.ok()) return std::move(decoded).error();
  if (decoded->Code == 0) return std::move(decoded->Data);
  const std::int32_t code = decoded->Code;
  // The records and the message go before the text is built, so that the
  // body is the only large thing left.
  decoded = util::Error{};
  return CodeError(code, std::move(body));
}

}  // namespace

// Each stage turns memory running out into its own failure; errors pass up
// moved, never copied, so passing one up allocates nothing.
util::Result<QuoteList> GetLatest(Transport& transport, std::string_view endpoint,
                                  std::string_view web_origin) {
  util::Result<std::string> body = util::GuardMemory(
      kRequestOutOfMemory, [&] { return FetchBody(transport, endpoint, web_origin); });
  if (!body.ok()) return std::move(body).error();
  return util::GuardMemory(kDecodeOutOfMemory, [&] { return ReadAnswer(std::move(*body)); });
}

}  // namespace tessaline::quote
