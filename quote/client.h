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
  // `roots`. `roots` must outlive the client.
  void InstallTransport(const RootPool& roots);

  // The one exchange: POST, read the whole body, decode, check the code.
  Result<QuoteList> GetLatest();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tessaline::quote

#endif  // TESSALINE_QUOTE_CLIENT_H_
