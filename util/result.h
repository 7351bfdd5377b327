#ifndef TESSALINE_UTIL_RESULT_H_
#define TESSALINE_UTIL_RESULT_H_

#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "util/byte_buffer.h"

namespace tessaline::util {

// A failure, carrying the text the user will read. The layer that meets the
// outside failure writes the text once; every caller passes it up unchanged.
class Error {
 public:
  Error() = default;
  // A text made for this failure.
  explicit Error(std::string text) : owned_(std::move(text)) {}
  // A text made for this failure in a buffer of its own, which the error
  // takes over without copying it (a text of many megabytes, such as an
  // answer's whole body).
  explicit Error(ByteBuffer text) : buffer_(std::move(text)), in_buffer_(true) {}

  // A copy holds its text in a string of its own; when that cannot be had,
  // std::bad_alloc, and both errors stay as they were.
  Error(const Error& other)
      : owned_(other.in_buffer_ ? std::string(other.buffer_.view()) : other.owned_),
        fixed_(other.fixed_),
        is_fixed_(other.is_fixed_) {}
  Error& operator=(const Error& other) {
    if (this != &other) *this = Error(other);
    return *this;
  }
  Error(Error&&) noexcept = default;
  Error& operator=(Error&&) noexcept = default;
  ~Error() = default;
  // A constant text (a named constant with static storage). Holding it
  // allocates nothing, so a failure of memory itself can be reported this way.
  static Error Fixed(std::string_view constant) {
    Error error;
    error.fixed_ = constant;
    error.is_fixed_ = true;
    return error;
  }

  std::string_view text() const {
    if (is_fixed_) return fixed_;
    return in_buffer_ ? buffer_.view() : std::string_view(owned_);
  }

 private:
  // Plain members rather than a variant: moving an error never fails, and
  // passing it up leaves nothing half moved.
  std::string owned_;
  ByteBuffer buffer_;
  std::string_view fixed_;
  bool is_fixed_ = false;
  bool in_buffer_ = false;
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

  // Only valid when !ok(). From a result about to go, the error is moved out:
  // `return std::move(result).error();` passes it up without copying its
  // text, so passing an error up allocates nothing.
  const Error& error() const& { return std::get<1>(state_); }
  Error&& error() && { return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, Error> state_;
};

// Success with no value, or one Error.
template <>
class Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)) {}  // NOLINT: implicit by design

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }

  // Only valid when !ok(); moved out as Result<T>'s is.
  const Error& error() const& { return *error_; }
  Error&& error() && { return *std::move(error_); }

 private:
  std::optional<Error> error_;
};

// The one way a stage of the program reports memory running out: runs
// `stage`, which returns a Result, and turns a std::bad_alloc thrown inside it
// into that stage's failure, `out_of_memory` (a constant text, so that the
// report itself allocates nothing). Whatever `stage` had allocated is released
// by the unwinding before the failure is returned.
template <typename Stage>
auto GuardMemory(std::string_view out_of_memory, Stage&& stage) -> decltype(stage()) {
  try {
    return std::forward<Stage>(stage)();
  } catch (const std::bad_alloc&) {
    return Error::Fixed(out_of_memory);
  }
}

}  // namespace tessaline::util

#endif  // TESSALINE_UTIL_RESULT_H_
