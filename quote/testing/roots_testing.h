#ifndef TESSALINE_QUOTE_TESTING_ROOTS_TESTING_H_
#define TESSALINE_QUOTE_TESTING_ROOTS_TESTING_H_

// What the root pool's tests, benchmarks and fuzz target ask of a pool
// beyond what the program does: the library tessaline_quote_testing, which
// the program does not link.

#include <cstddef>
#include <string_view>

#include "quote/roots.h"

namespace tessaline::quote {

// Asks the pool's trust store, as a verification would, for the subject of
// every certificate block of `pem`, the text the pool was built from, so that
// every root of the pool that decodes is in the store; returns how many
// certificates the store then holds. A second call decodes nothing again.
std::size_t DecodeAllRoots(const RootPool& pool, std::string_view pem);

}  // namespace tessaline::quote

#endif  // TESSALINE_QUOTE_TESTING_ROOTS_TESTING_H_
