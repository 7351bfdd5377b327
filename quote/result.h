#ifndef TESSALINE_QUOTE_RESULT_H_
#define TESSALINE_QUOTE_RESULT_H_

#include <string>
#include <utility>
#include <variant>

namespace tessaline::quote {

// A failure, carrying the text the user will read. The layer that meets the
// outside failure writes the text once; every caller passes it up unchanged.
struct Error {
  std::string text;
};

// Either a value or one Error.
template <typename T>
class Result {
 public:
  Result(T value)
      : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  Result(Error error)
      : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT: implicit by design

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Only valid when ok().
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  // Only valid when !ok().
  const Error& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

}  // namespace tessaline::quote

#endif  // TESSALINE_QUOTE_RESULT_H_
