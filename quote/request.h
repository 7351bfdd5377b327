#ifndef TESSALINE_QUOTE_REQUEST_H_
#define TESSALINE_QUOTE_REQUEST_H_

#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace tessaline::quote {

// One header field: canonical name and value.
struct HeaderField {
  std::string name;
  std::string value;

  bool operator==(const HeaderField&) const = default;
};

// The request's header fields as they are set: names are kept in canonical
// form, each name holds one value, and setting a name again replaces its value
// in place.
class RequestHeaders {
 public:
  void Set(std::string_view name, std::string_view value);

  // The fields in the order their names were first set.
  const std::vector<HeaderField>& fields() const { return fields_; }

 private:
  std::vector<HeaderField> fields_;
};

// "dnt" -> "Dnt", "sec-ch-ua" -> "Sec-Ch-Ua": the first letter and every letter
// after a hyphen in upper case, all others in lower case. A name holding a byte
// that is not allowed in a field name is returned unchanged.
std::string CanonicalHeaderName(std::string_view name);

// The 15 fields of the latest-quotes request, set in their fixed order.
// `web_origin` becomes Origin and, followed by "/", Referer.
RequestHeaders LatestQuotesHeaders(std::string_view web_origin);

// The methods the exchange uses: the POST itself, and the GET that a 301, 302
// or 303 redirect turns it into. Neither carries a body.
enum class Method { kPost, kGet };

// The header lines ("Name: value") of a request without body as they follow
// the request line and Host on the wire: User-Agent, for a POST the body's
// Content-Length of 0, the remaining fields in ascending byte order of their
// names, and the transport's own "Accept-Encoding: gzip" unless the fields name
// an encoding. Host, User-Agent, Content-Length, Transfer-Encoding and Trailer
// of the model are never written among the sorted fields.
std::vector<std::string> WireHeaderLines(const RequestHeaders& headers, Method method);

// One request without body, as GetLatest hands it to the transport.
struct Request {
  Method method = Method::kPost;
  std::string url;
  RequestHeaders headers;
};

// The latest-quotes request: a POST to `endpoint` with the 15 fields of
// LatestQuotesHeaders(web_origin). Fails only with a malformed endpoint:
//   parse "<endpoint>": <cause>    <cause> in libcurl's words ("Bad scheme"),
//                                  the endpoint as util::QuotedText writes it
util::Result<Request> LatestQuotesRequest(std::string_view endpoint, std::string_view web_origin);

}  // namespace tessaline::quote

#endif  // TESSALINE_QUOTE_REQUEST_H_
