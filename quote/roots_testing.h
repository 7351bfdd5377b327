#ifndef TESSALINE_QUOTE_ROOTS_TESTING_H_
#define TESSALINE_QUOTE_ROOTS_TESTING_H_

// What the root pool's tests, benchmarks and fuzz target ask of a pool
// beyond what the program does; the program never calls it.

#include <cstddef>

#include "quote/roots.h"

namespace tessaline::quote {

// Decodes every root not yet decoded into the store, as if each subject had
// been asked for; returns how many certificates the store then holds.
std::size_t DecodeAllRoots(const RootPool& pool);

}  // namespace tessaline::quote

#endif  // TESSALINE_QUOTE_ROOTS_TESTING_H_
