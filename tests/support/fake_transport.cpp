#include "tests/support/fake_transport.h"

namespace tessaline::testing {

util::Result<std::string> FakeTransport::Exchange(const quote::Request& request) {
  requests_.push_back(request);
  // A new error from a copy of the text, not a copy of the error: a
  // util::Error whose copy runs out of memory inside its std::variant is left
  // in a state libstdc++ 12 cannot destroy.
  if (!answer_.ok()) return util::Error{std::string(answer_.error().text())};
  std::string body;
  body.reserve(answer_->size() + spare_capacity_);
  body = *answer_;
  return body;
}

}  // namespace tessaline::testing
