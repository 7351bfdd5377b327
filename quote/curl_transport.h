#ifndef TESSALINE_QUOTE_CURL_TRANSPORT_H_
#define TESSALINE_QUOTE_CURL_TRANSPORT_H_

#include <chrono>
#include <cstddef>
#include <memory>

#include "quote/roots.h"
#include "quote/transport.h"

namespace tessaline::quote {

// How long an exchange may take and how large its body may grow. The program
// uses kExchangeTimeout (quote/client.h) and kMaxBodyBytes.
struct TransportLimits {
  // Connecting, TLS, the request, redirects and reading the body,
  // decompression included, all counted from the start of the exchange.
  std::chrono::milliseconds timeout;
  // Counted after decompression; the failure at the limit is kBodyTooLarge
  // whatever the limit.
  std::size_t max_body_bytes;
};

// The HTTPS transport through libcurl and OpenSSL: HTTP/1.1, no proxy, gzip
// asked for and decoded, no cookie store. Redirects 301, 302 and 303 (as GET)
// and 307 and 308 (same method) are followed, nine at most, to https:// only.
// The TLS handshake verifies the chain against `roots` alone (security level
// 2 at least) and the host of the URL requested against the certificate's
// subjectAltName only. `roots` must outlive the transport; with none, no
// server is trusted. Its errors are those listed for the exchange in
// quote/client.h. Calls InitializeTransport().
std::unique_ptr<Transport> MakeCurlTransport(const RootPool* roots, TransportLimits limits);

}  // namespace tessaline::quote

#endif  // TESSALINE_QUOTE_CURL_TRANSPORT_H_
