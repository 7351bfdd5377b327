/*
 * Answers each exchange from one stored result, copying its body into a new buffer.
 */
#include "tests/support/fake_transport.h"

#include <new>

namespace tessaline::testing {

util::Result<util::ByteBuffer> FakeTransport::Exchange(const quote::Request& request) {
  // Kept before the error return, so failed exchanges appear in requests() too.
  requests_.push_back(request);
  if (!answer_.ok()) return answer_.error();
  util::ByteBuffer body(util::BufferMemory::kHeap);
  if (!body.Reserve(answer_->size() + spare_capacity_) || !body.Append(*answer_)) {
    throw std::bad_alloc();
  }
  return body;
}

}  // namespace tessaline::testing
