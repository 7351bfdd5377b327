// Any text as a root bundle. The pool never holds more certificates than the
// text has BEGIN lines, and building twice gives a pool of the same size.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "quote/roots.h"

namespace {

std::size_t CountBeginLines(std::string_view text) {
  constexpr std::string_view kBegin = "-----BEGIN ";
  std::size_t count = 0;
  for (std::size_t pos = text.find(kBegin); pos != std::string_view::npos;
       pos = text.find(kBegin, pos + 1)) {
    ++count;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tessaline::fuzz::Check;
  namespace quote = tessaline::quote;
  const std::string_view pem(reinterpret_cast<const char*>(data), size);
  const quote::RootPool pool = quote::BuildRootPool(pem);
  Check(pool.size() <= CountBeginLines(pem), "more certificates than PEM blocks");
  const quote::RootPool again = quote::BuildRootPool(pem);
  Check(again.size() == pool.size(), "building twice gives pools of different sizes");
  return 0;
}
