#include "quote/get_latest.h"

#include <cstdint>
#include <new>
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

// "resp code is <code>, body is <body>", built in the body's own buffer:
// where the buffer has room for the head, the body only moves along; where
// it has not, the buffer grows by the head alone (mapped pages grow in
// place; a heap buffer is copied once into a buffer of the text's size, not
// one that doubles). Either way the body, up to its ceiling, is held once,
// or twice only for the moment of the copy. Throws std::bad_alloc when the
// room cannot be had.
util::Error CodeError(std::int32_t code, util::ByteBuffer body) {
  std::string head(kCodeErrorHead);
  head += std::to_string(code);
  head += kCodeErrorMiddle;
  if (!body.Prepend(head)) throw std::bad_alloc();
  return util::Error{std::move(body)};
}

// The request built and exchanged: the answer's body.
util::Result<util::ByteBuffer> FetchBody(Transport& transport, std::string_view endpoint,
                                         std::string_view web_origin) {
  util::Result<Request> request = LatestQuotesRequest(endpoint, web_origin);
  if (!request.ok()) return std::move(request).error();
  return transport.Exchange(*request);
}

// The body decoded and its code judged. The records view the body, which
// they keep.
util::Result<Quotations> ReadAnswer(util::ByteBuffer body) {
  util::Result<GetLatestBody> decoded = DecodeGetLatestBody(body.view());
  if (!decoded.ok()) return std::move(decoded).error();
  if (decoded->Code == 0) {
    return Quotations(std::move(decoded->Data), std::move(body), std::move(decoded->resolved));
  }
  const std::int32_t code = decoded->Code;
  // The records and the message go before the text is built, so that the
  // body is the only large thing left.
  decoded = util::Error{};
  return CodeError(code, std::move(body));
}

}  // namespace

// Each stage turns memory running out into its own failure; errors pass up
// moved, never copied, so passing one up allocates nothing.
util::Result<Quotations> GetLatest(Transport& transport, std::string_view endpoint,
                                   std::string_view web_origin) {
  util::Result<util::ByteBuffer> body = util::GuardMemory(
      kRequestOutOfMemory, [&] { return FetchBody(transport, endpoint, web_origin); });
  if (!body.ok()) return std::move(body).error();
  return util::GuardMemory(kDecodeOutOfMemory, [&] { return ReadAnswer(std::move(*body)); });
}

}  // namespace tessaline::quote
