// Cost of building the root pool from the shipped bundle, as every start does,
// and, for comparison, of also decoding every root into the trust store (what
// a store filled up front costs; a handshake decodes only the roots it asks for).
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "quote/roots.h"
#include "quote/roots_impl.h"

namespace {

std::string ShippedBundle() {
  std::ifstream in(TESSALINE_ROOT_BUNDLE_PATH, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One start's root pool: the whole bundle, every block parsed.
void BM_BuildRootPool(benchmark::State& state) {
  const std::string bundle = ShippedBundle();
  std::size_t roots = 0;
  for (auto _ : state) {
    const tessaline::quote::RootPool pool = tessaline::quote::BuildRootPool(bundle);
    roots = pool.size();
    benchmark::DoNotOptimize(roots);
  }
  state.counters["roots"] = static_cast<double>(roots);
  state.counters["bundle_bytes"] = static_cast<double>(bundle.size());
}
BENCHMARK(BM_BuildRootPool)->Unit(benchmark::kMillisecond);

// The pool built and then every root decoded into the store.
void BM_BuildRootPoolAndDecodeAll(benchmark::State& state) {
  const std::string bundle = ShippedBundle();
  std::size_t decoded = 0;
  for (auto _ : state) {
    const tessaline::quote::RootPool pool = tessaline::quote::BuildRootPool(bundle);
    decoded = tessaline::quote::DecodeAllRoots(pool);
    benchmark::DoNotOptimize(decoded);
  }
  state.counters["decoded"] = static_cast<double>(decoded);
}
BENCHMARK(BM_BuildRootPoolAndDecodeAll)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
