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

// Prepares OpenSSL and libcurl for the process, once; later calls do nothing.
// OpenSSL starts without reading any configuration file (OPENSSL_CONF or the
// system's), and libcurl without a TLS key log (SSLKEYLOGFILE), so the
// handshake is the same on every host and writes no file. Call it first thing
// in the process, before anything else may use OpenSSL (the root pool, for
// one); a ServiceClient calls it too, too late to help if OpenSSL was used
// before.
void InitializeTransport();

// The client's overall time-out: connecting, TLS, the request, redirects and
// reading the body, decompression included.
inline constexpr std::chrono::seconds kExchangeTimeout{5};

// The process-wide HTTPS client of the quotation service: one overall
// time-out from the start, HTTP/1.1, no proxy, gzip, no cookie store.
class ServiceClient {
 public:
  // `endpoint` is the quote endpoint URL, `web_origin` the bank's web origin
  // (sent as Origin and, with "/", as Referer), `timeout` the exchange's
  // overall time-out: the program's is kExchangeTimeout; a test variant of
  // the program may be built with a longer one.
  ServiceClient(std::string_view endpoint, std::string_view web_origin,
                std::chrono::milliseconds timeout = kExchangeTimeout);
  ~ServiceClient();
  ServiceClient(const ServiceClient&) = delete;
  ServiceClient& operator=(const ServiceClient&) = delete;

  // Gives the client its transport, whose TLS configuration trusts only
  // `roots`. `roots` must outlive the client. Until then no server is trusted.
  void InstallTransport(const RootPool& roots);

  // The one exchange: POST, read the whole body, decode, check the code.
  // Redirects 301, 302 and 303 (as GET) and 307 and 308 (same method) are
  // followed, nine at most, to https:// only. The TLS handshake verifies the
  // chain against the roots (security level 2 at least) and the host of the
  // URL requested against the certificate's subjectAltName only. The body of
  // the final answer is gzip-decoded when its Content-Encoding is gzip, and
  // taken as it came otherwise. No exception leaves it. Errors, each
  // complete; URLs are written as util::QuotedText writes them, with any
  // password as "***":
  //   parse "<endpoint>": <cause>              the endpoint is not a URL
  //   Post "<url>": <cause>                    connecting, TLS, sending, awaiting
  //       the headers (a redirect answer's body included), redirects; <url> is
  //       the URL requested, or for a redirect not followed its target;
  //       <cause> is e.g. libcurl's text ("SSL certificate problem: hostname
  //       mismatch"), "stopped after 10 redirects", "refusing a redirect to a
  //       plain http:// address", unsupported protocol scheme "<scheme>" (a
  //       redirect to another scheme, lower-cased), failed to parse Location
  //       header "<location>" (a Location libcurl cannot resolve), "context
  //       deadline exceeded (Client.Timeout exceeded while awaiting headers)",
  //       or "this libcurl cannot restrict TLS trust to the program's root
  //       certificates" (the handshake hook was refused; nothing is sent)
  //   <cause>                                  reading the body: "unexpected
  //       EOF", "context deadline exceeded (Client.Timeout or context
  //       cancellation while reading body)" (decompression included),
  //       kBodyTooLarge (quote/ceilings.h; counted after decompression),
  //       "gzip: invalid header", "gzip: invalid checksum", "gzip: corrupt
  //       data", "out of memory while reading the body" (the body's buffer or
  //       zlib), or libcurl's text
  //   "out of memory while sending the request"
  //                                            memory ran out in the exchange
  //       outside the body's buffer: building the request, following a
  //       redirect, writing an error's text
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
