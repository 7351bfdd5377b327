#include "quote/client.h"

#include "quote/ceilings.h"
#include "quote/curl_transport.h"
#include "quote/get_latest.h"

namespace tessaline::quote {
namespace {

constexpr TransportLimits kProgramLimits{kExchangeTimeout, kMaxBodyBytes};

}  // namespace

// Until a transport is installed, one without roots stands in: the exchange
// is made, and its handshake trusts no server.
ServiceClient::ServiceClient(std::string_view endpoint, std::string_view web_origin)
    : endpoint_(endpoint),
      web_origin_(web_origin),
      transport_(MakeCurlTransport(nullptr, kProgramLimits)) {}

ServiceClient::~ServiceClient() = default;

void ServiceClient::InstallTransport(const RootPool& roots) {
  transport_ = MakeCurlTransport(&roots, kProgramLimits);
}

util::Result<Quotations> ServiceClient::GetLatest() {
  return quote::GetLatest(*transport_, endpoint_, web_origin_);
}

}  // namespace tessaline::quote
