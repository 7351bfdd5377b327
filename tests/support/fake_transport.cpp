#include "tests/support/fake_transport.h"

#include <new>

namespace tessaline::testing {

util::Result<util::ByteBuffer> FakeTransport::Exchange(const quote::Request& request) {
  requests_.push_back(request);
  // A new error from a copy of the text rather than a copy of the error, so
  // that the error the test gave stays as it was whatever happens here.
  if (!answer_.ok()) return util::Error{std::string(answer_.error().text())};
  util::ByteBuffer body(util::BufferMemory::kHeap);
  if (!body.Reserve(answer_->size() + spare_capacity_) || !body.Append(*answer_)) {
    throw std::bad_alloc();
  }
  return body;
}

}  // namespace tessaline::testing
