// Any text as a root bundle. The pool never holds more certificates than the
// text has BEGIN lines, reports added_any exactly when it is not empty, and
// building twice gives a pool of the same size.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

// A known fault of BuildRootPool, reported and awaiting its fix: a line of
// "-----BEGIN" and blanks only (e.g. "-----BEGIN \n") makes NextBlock strip
// more than the line holds (string_view::remove_prefix past its end). With
// TESSALINE_FUZZ_SKIP_KNOWN=1 such inputs are passed over, so that a long run
// can look for other faults; without it they fail, as the corpus shows.
bool HasBlankBeginLine(std::string_view text) {
  constexpr std::string_view kBeginLine = "-----BEGIN";
  for (std::size_t pos = text.find(kBeginLine); pos != std::string_view::npos;
       pos = text.find(kBeginLine, pos + 1)) {
    if (pos != 0 && text[pos - 1] != '\n') continue;
    std::size_t end = pos + kBeginLine.size();
    while (end < text.size() && (text[end] == ' ' || text[end] == '\t' || text[end] == '\r')) ++end;
    if (end > pos + kBeginLine.size() && text[pos + kBeginLine.size()] == ' ' &&
        (end == text.size() || text[end] == '\n')) {
      return true;
    }
  }
  return false;
}

bool SkipKnownFaults() {
  const char* value = std::getenv("TESSALINE_FUZZ_SKIP_KNOWN");
  return value != nullptr && std::string_view(value) == "1";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tessaline::fuzz::Check;
  const std::string_view pem(reinterpret_cast<const char*>(data), size);
  static const bool skip_known_faults = SkipKnownFaults();
  if (skip_known_faults && HasBlankBeginLine(pem)) return 0;
  bool added_any = false;
  const tessaline::quote::RootPool pool = tessaline::quote::BuildRootPool(pem, &added_any);
  Check(added_any == (pool.size() > 0), "added_any disagrees with the pool's size");
  Check(pool.size() <= CountBeginLines(pem), "more certificates than PEM blocks");
  const tessaline::quote::RootPool again = tessaline::quote::BuildRootPool(pem);
  Check(again.size() == pool.size(), "building twice gives pools of different sizes");
  return 0;
}
