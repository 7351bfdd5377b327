// Any text as a root bundle. The pool never holds more certificates than the
// text has BEGIN lines, building twice gives a pool of the same size, and the
// trust store ends with the same certificates whether this build's fill or
// the up-front fill put them there.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "quote/roots.h"
#include "quote/roots_impl.h"
#include "quote/testing/roots_testing.h"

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
  const quote::RootPool up_front = quote::BuildRootPool(pem, quote::RootFill::kUpFront);
  Check(up_front.size() == pool.size(), "building twice gives pools of different sizes");
  Check(quote::DecodeAllRoots(pool, pem) == quote::DecodeAllRoots(up_front, pem),
        "the two fills leave different numbers of certificates in the store");
  return 0;
}
