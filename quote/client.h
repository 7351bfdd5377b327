#ifndef TESSALINE_QUOTE_CLIENT_H_
#define TESSALINE_QUOTE_CLIENT_H_

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "quote/records.h"
#include "quote/roots.h"
#include "util/result.h"

namespace tessaline::quote {

class Transport;

// The time-out of the program's exchange (its scope: TransportLimits::timeout,
// quote/curl_transport.h).
inline constexpr std::chrono::seconds kExchangeTimeout{5};

// The process-wide client of the quotation service: GetLatest over the
// libcurl transport (quote/curl_transport.h), with one time-out and the body
// ceiling kMaxBodyBytes (quote/ceilings.h).
class ServiceClient {
 public:
  // `endpoint` is the quote endpoint URL, `web_origin` the bank's web origin
  // (sent as Origin and, with "/", as Referer), `timeout` the exchange's
  // time-out: the program's is kExchangeTimeout; a test variant of the
  // program may be built with a longer one.
  ServiceClient(std::string_view endpoint, std::string_view web_origin,
                std::chrono::milliseconds timeout = kExchangeTimeout);
  ~ServiceClient();
  ServiceClient(const ServiceClient&) = delete;
  ServiceClient& operator=(const ServiceClient&) = delete;

  // Gives the client its transport, whose TLS configuration trusts only
  // `roots`. `roots` must outlive the client. Until then no server is trusted.
  void InstallTransport(const RootPool& roots);

  // The one exchange: POST, read the whole body, decode, check the code. No
  // exception leaves it. Errors, each complete:
  //   parse "<endpoint>": <cause>              the endpoint is not a URL
  //       (quote/request.h)
  //   the transport's errors                   quote/curl_transport.h
  //   "out of memory while sending the request"
  //                                            memory ran out building the
  //       request or in the exchange outside the body's buffer
  //   the decoder's errors                     see quote/decode.h
  //   resp code is <code>, body is <body>      the whole body, as decompressed
  //   "out of memory while decoding the body"  decoding, or the code's error
  util::Result<Quotations> GetLatest();

 private:
  std::string endpoint_;
  std::string web_origin_;
  std::chrono::milliseconds timeout_;
  std::unique_ptr<Transport> transport_;
};

}  // namespace tessaline::quote

#endif  // TESSALINE_QUOTE_CLIENT_H_
