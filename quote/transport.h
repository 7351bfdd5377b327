#ifndef TESSALINE_QUOTE_TRANSPORT_H_
#define TESSALINE_QUOTE_TRANSPORT_H_

#include "quote/request.h"
#include "util/byte_buffer.h"
#include "util/result.h"

namespace tessaline::quote {

// The HTTPS exchange behind GetLatest: one request in, the final answer's
// whole body or one error out. The program's transport speaks through libcurl
// (quote/curl_transport.h, which lists its errors); tests hand GetLatest one
// that answers from memory.
class Transport {
 public:
  virtual ~Transport() = default;

  // Sends `request`, follows the redirects it meets and reads the final
  // answer's body whole, as decompressed, whatever the answer's status; the
  // status and the header fields stay with the transport. An error is one
  // complete text, written for the user and passed up unchanged. Memory
  // running out outside the body's own buffer throws std::bad_alloc, after
  // what the exchange held is released; GetLatest reports it.
  virtual util::Result<util::ByteBuffer> Exchange(const Request& request) = 0;
};

}  // namespace tessaline::quote

#endif  // TESSALINE_QUOTE_TRANSPORT_H_
