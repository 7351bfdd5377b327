#ifndef TESSALINE_QUOTE_TRANSPORT_H_
#define TESSALINE_QUOTE_TRANSPORT_H_

#include "quote/request.h"
#include "util/byte_buffer.h"
#include "util/result.h"

namespace tessaline::quote {

// The HTTPS exchange behind GetLatest: one request in, the final answer's
// whole body or one error out. The program's transport speaks through libcurl
// (quote/curl_transport.h); tests hand GetLatest one that answers from memory.
class Transport {
 public:
  virtual ~Transport() = default;

  // Sends `request`, follows the redirects it meets and reads the final
  // answer's body whole, as decompressed; the answer's status and header
  // fields stay with the transport. The error is complete, written for the
  // user. May throw std::bad_alloc, having released what it held; GetLatest
  // reports it.
  virtual util::Result<util::ByteBuffer> Exchange(const Request& request) = 0;
};

}  // namespace tessaline::quote

#endif  // TESSALINE_QUOTE_TRANSPORT_H_
