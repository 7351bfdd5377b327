#include "quote/client.h"

#include "quote/ceilings.h"
#include "quote/curl_transport.h"
#include "quote/get_latest.h"

namespace tessaline::quote {

// Until a transport is installed, one without roots stands in: the exchange
// is made, and its handshake trusts no server.
ServiceClient::ServiceClient(std::string_view endpoint, std::string_view web_origin,
                             std::chrono::milliseconds timeout)
    : endpoint_(endpoint),
      web_origin_(web_origin),
      timeout_(timeout),
      transport_(MakeCurlTransport(nullptr, {timeout_, kMaxBodyBytes})) {}

ServiceClient::~ServiceClient() = default;

void ServiceClient::InstallTransport(const RootPool& roots) {
  transport_ = MakeCurlTransport(&roots, {timeout_, kMaxBodyBytes});
}

util::Result<Quotations> ServiceClient::GetLatest() {
  return quote::GetLatest(*transport_, endpoint_, web_origin_);
}

}  // namespace tessaline::quote
