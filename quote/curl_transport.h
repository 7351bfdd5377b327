#ifndef TESSALINE_QUOTE_CURL_TRANSPORT_H_
#define TESSALINE_QUOTE_CURL_TRANSPORT_H_

#include <chrono>
#include <cstddef>
#include <memory>

#include "quote/roots.h"
#include "quote/transport.h"

namespace tessaline::quote {

// How long an exchange may take and how large its body may grow.
struct TransportLimits {
  // Connecting, TLS, the request, redirects and reading the body,
  // decompression included, all counted from the start of the exchange.
  std::chrono::milliseconds timeout;
  // Counted after decompression; the failure at the limit is kBodyTooLarge
  // (quote/ceilings.h) whatever the limit.
  std::size_t max_body_bytes;
};

// The HTTPS transport through libcurl and OpenSSL: HTTP/1.1, no proxy, gzip
// asked for, no cookie store. An answer's status line and header fields are
// taken as libcurl read them, and what libcurl refuses fails in its words.
// Redirects 301, 302 and 303 (as GET) and 307 and 308
// (same method) are followed, nine at most, to https:// only; any other
// status is final, with or without a Location. The TLS handshake verifies the
// chain against `roots` alone (security level 2 at least) and the host of the
// URL requested, redirects included, against the certificate's
// subjectAltName only. The body of the final answer is gzip-decoded when its
// first Content-Encoding field says gzip, and taken as it came otherwise; a
// redirect answer's body is not kept. `roots` must outlive the transport;
// with none, no server is trusted. Calls InitializeTransport().
//
// Exchange's errors, each complete; URLs are written as util::QuotedText
// writes them, with any password as "***":
//   Post "<url>": <cause>      connecting, TLS, sending, awaiting the headers
//       (a redirect answer's body included), redirects; <url> is the URL
//       requested, or for a redirect not followed its target; <cause> is
//       libcurl's text (e.g. "SSL certificate problem: hostname mismatch",
//       "Unsupported HTTP version in response"), "stopped after 10
//       redirects", "refusing a redirect to a plain http:// address",
//       unsupported protocol scheme "<scheme>" (a redirect to another scheme,
//       lower-cased), failed to parse Location header "<location>" (a
//       Location libcurl cannot resolve, or shows but does not take),
//       "context deadline exceeded (Client.Timeout exceeded while awaiting
//       headers)", "this libcurl cannot restrict TLS trust to the program's
//       root certificates" (the handshake hook was refused) or "this libcurl
//       cannot show an answer's header fields" (it was built without them);
//       in these two nothing is sent
//   <cause>                    reading the final answer's body:
//       "unexpected EOF", "context deadline exceeded (Client.Timeout or
//       context cancellation while reading body)" (decompression included),
//       kBodyTooLarge, "gzip: invalid header", "gzip: invalid checksum",
//       "gzip: corrupt data", "out of memory while reading the body" (the
//       body's buffer, zlib, libcurl or OpenSSL), or libcurl's text
// and std::bad_alloc, thrown when memory ran out before the final answer's
// body: in libcurl or OpenSSL whatever words they had for it (an allocation
// of theirs failed, quote/shortage.h; libcurl's CURLE_OUT_OF_MEMORY; a failed
// allocation on OpenSSL's error queue; a verification without roots the pool
// lost to it), when the libraries started (InitializeTransport), building the
// request's lines, following a redirect, writing an error's text.
std::unique_ptr<Transport> MakeCurlTransport(const RootPool* roots, TransportLimits limits);

}  // namespace tessaline::quote

#endif  // TESSALINE_QUOTE_CURL_TRANSPORT_H_
