// Any bytes through the heading formatter. The result is valid UTF-8 (a
// malformed byte comes out as U+FFFD), holds no "_", has no White_Space at
// either end unless it is the one blank left of a text that had only blanks,
// is in upper case, is empty for the empty text, and is the same on a second
// call.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "table/heading.h"

namespace {

using tessaline::fuzz::Check;
using tessaline::fuzz::WellFormedLength;

bool IsWhiteSpace(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

// The code points of valid UTF-8.
std::u32string Decode(std::string_view text) {
  std::u32string out;
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t cp = 0;
    const std::size_t length = WellFormedLength(text, pos, cp);
    Check(length > 0, "the heading formatter gave malformed UTF-8");
    out += cp;
    pos += length;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string heading = tessaline::table::FormatHeading(text);
  Check(heading == tessaline::table::FormatHeading(text), "two calls give different headings");
  const std::u32string code_points = Decode(heading);  // checks well-formedness
  if (text.empty()) Check(heading.empty(), "the empty text gives a heading");
  Check(heading.find('_') == std::string::npos, "the heading holds \"_\"");
  if (heading != " " && !code_points.empty()) {
    Check(!IsWhiteSpace(code_points.front()) && !IsWhiteSpace(code_points.back()),
          "the heading starts or ends with white space");
  }
  for (char32_t cp : code_points) {
    Check(tessaline::table::SimpleUppercase(cp) == cp, "the heading holds a lower-case letter");
  }
  return 0;
}
