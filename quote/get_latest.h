#ifndef TESSALINE_QUOTE_GET_LATEST_H_
#define TESSALINE_QUOTE_GET_LATEST_H_

#include <string_view>

#include "quote/records.h"
#include "quote/transport.h"
#include "util/result.h"

namespace tessaline::quote {

// The exchange of ServiceClient::GetLatest over `transport`: builds the
// latest-quotes request (LatestQuotesRequest), has `transport` exchange it,
// decodes the body and checks its code. Returns the records, or the errors
// listed for ServiceClient::GetLatest (quote/client.h), the transport's passed
// up unchanged. No exception leaves it: memory running out becomes the
// failure of the stage it ran out in.
util::Result<Quotations> GetLatest(Transport& transport, std::string_view endpoint,
                                   std::string_view web_origin);

}  // namespace tessaline::quote

#endif  // TESSALINE_QUOTE_GET_LATEST_H_
