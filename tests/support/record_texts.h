#ifndef TESSALINE_TESTS_SUPPORT_RECORD_TEXTS_H_
#define TESSALINE_TESTS_SUPPORT_RECORD_TEXTS_H_

// Records view their texts (quote/records.h); tests and benchmarks that make
// texts of their own keep them here for as long as the records are used.
// Header only, so that benchmarks and fuzz targets can use it too.

#include <deque>
#include <string>
#include <string_view>

namespace tessaline::testing {

class RecordTexts {
 public:
  // A view of `text`, kept as long as this object: elements of a deque never
  // move, so neither does a short text stored inside its string.
  std::string_view Keep(std::string text) { return texts_.emplace_back(std::move(text)); }

 private:
  std::deque<std::string> texts_;
};

}  // namespace tessaline::testing

#endif  // TESSALINE_TESTS_SUPPORT_RECORD_TEXTS_H_
