#ifndef TESSALINE_BENCH_HEAP_COUNTER_H_
#define TESSALINE_BENCH_HEAP_COUNTER_H_

#include <cstddef>

// A benchmark that links heap_counter.cpp has the global operator new/delete
// replaced by counting ones.
namespace tessaline::bench {

// Bytes currently allocated through operator new.
std::size_t LiveHeapBytes();

// Starts a new peak measurement from the current live bytes.
void ResetHeapPeak();

// Peak live bytes since the last ResetHeapPeak.
std::size_t HeapPeak();

}  // namespace tessaline::bench

#endif  // TESSALINE_BENCH_HEAP_COUNTER_H_
