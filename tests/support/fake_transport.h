#ifndef TESSALINE_TESTS_SUPPORT_FAKE_TRANSPORT_H_
#define TESSALINE_TESTS_SUPPORT_FAKE_TRANSPORT_H_

// A transport that answers from memory, for tests of what GetLatest does
// with an answer, in milliseconds and without a network.

#include <cstddef>
#include <string>
#include <vector>

#include "quote/request.h"
#include "quote/transport.h"
#include "util/byte_buffer.h"
#include "util/result.h"

namespace tessaline::testing {

class FakeTransport : public quote::Transport {
 public:
  // Answers every exchange with `answer`: a copy of its body, or its error.
  explicit FakeTransport(util::Result<std::string> answer) : answer_(std::move(answer)) {}

  // The body comes with `bytes` of room beyond its end, as a body that grew
  // piece by piece has; by default it fills its buffer exactly. Its buffer is
  // on the heap, where heap_hooks count and fail allocations.
  void set_spare_capacity(std::size_t bytes) { spare_capacity_ = bytes; }

  // Keeps a copy of `request`, then answers. A body whose buffer cannot be
  // had throws std::bad_alloc, as memory running out anywhere in an exchange
  // does.
  util::Result<util::ByteBuffer> Exchange(const quote::Request& request) override;

  // The requests received, in order.
  const std::vector<quote::Request>& requests() const { return requests_; }

 private:
  util::Result<std::string> answer_;
  std::size_t spare_capacity_ = 0;
  std::vector<quote::Request> requests_;
};

}  // namespace tessaline::testing

#endif  // TESSALINE_TESTS_SUPPORT_FAKE_TRANSPORT_H_
