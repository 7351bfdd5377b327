#ifndef TESSALINE_QUOTE_CLIENT_H_
#define TESSALINE_QUOTE_CLIENT_H_

#include <memory>
#include <string>
#include <string_view>

#include "quote/records.h"
#include "quote/result.h"
#include "quote/roots.h"

namespace tessaline::quote {

// The process-wide HTTPS client of the quotation service: 5-second overall
// time-out from the start, HTTP/1.1, no proxy, gzip, no cookie store.
class ServiceClient {
 public:
  // `endpoint` is the quote endpoint URL, `web_origin` the bank's web origin
  // (sent as Origin and, with "/", as Referer).
  ServiceClient(std::string_view endpoint, std::string_view web_origin);
  ~ServiceClient();
  ServiceClient(const ServiceClient&) = delete;
  ServiceClient& operator=(const ServiceClient&) = delete;

  // Gives the client its transport, whose TLS configuration trusts only
  // `roots`. `roots` must outlive the client. Until then no server is trusted.
  void InstallTransport(const RootPool& roots);

  // The one exchange: POST, read the whole body, decode, check the code.
  // Redirects 301, 302 and 303 (as GET) and 307 and 308 (same method) are
  // followed, nine at most. Errors, each complete:
  //   parse "<endpoint>": <cause>              the endpoint is not a URL
  //   Post "<url>": <cause>                    connecting, TLS, sending, awaiting
  //       the headers, redirects; <url> is the endpoint or the redirect target
  //       concerned; <cause> is e.g. libcurl's text ("SSL certificate problem:
  //       unable to get local issuer certificate"), "stopped after 10
  //       redirects", or "context deadline exceeded (Client.Timeout exceeded
  //       while awaiting headers)"
  //   <cause>                                  reading the body: "unexpected
  //       EOF", "context deadline exceeded (Client.Timeout or context
  //       cancellation while reading body)", or libcurl's text
  //   the decoder's errors                     see quote/decode.h
  //   resp code is <code>, body is <body>      the whole body, as decompressed
  Result<QuoteList> GetLatest();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tessaline::quote

#endif  // TESSALINE_QUOTE_CLIENT_H_
