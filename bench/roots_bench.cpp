// Cost of building the root pool from the shipped bundle, as every start does,
// with each way of filling the trust store: on demand (a handshake then
// decodes only the roots it asks for) and up front (every root decoded at
// start, the fill for TLS libraries without custom certificate lookups).
// Also, for comparison, the on-demand pool with every root decoded after all.
#include <benchmark/benchmark.h>

#include <string>

#include "quote/roots.h"
#include "quote/roots_impl.h"
#include "quote/testing/roots_testing.h"
#include "tests/support/test_support.h"

namespace {

namespace quote = tessaline::quote;

// True, after marking the run skipped, when this build lacks `fill`.
bool SkippedWithout(benchmark::State& state, quote::RootFill fill) {
  if (fill != quote::RootFill::kOnDemand || quote::BuiltRootFill() == fill) return false;
  state.SkipWithError("this build fills every store up front");
  return true;
}

// One start's root pool: the whole bundle, every block parsed.
void BM_BuildRootPool(benchmark::State& state, quote::RootFill fill) {
  if (SkippedWithout(state, fill)) return;
  const std::string bundle = tessaline::testing::ShippedBundle();
  std::size_t roots = 0;
  for (auto _ : state) {
    const quote::RootPool pool = quote::BuildRootPool(bundle, fill);
    roots = pool.size();
    benchmark::DoNotOptimize(roots);
  }
  state.counters["roots"] = static_cast<double>(roots);
  state.counters["bundle_bytes"] = static_cast<double>(bundle.size());
}
BENCHMARK_CAPTURE(BM_BuildRootPool, on_demand, quote::RootFill::kOnDemand)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildRootPool, up_front, quote::RootFill::kUpFront)
    ->Unit(benchmark::kMillisecond);

// The pool built on demand and then every root decoded into the store, its
// subject asked for as a handshake asks (the bundle is read again for the
// names).
void BM_BuildRootPoolAndDecodeAll(benchmark::State& state) {
  if (SkippedWithout(state, quote::RootFill::kOnDemand)) return;
  const std::string bundle = tessaline::testing::ShippedBundle();
  std::size_t decoded = 0;
  for (auto _ : state) {
    const quote::RootPool pool = quote::BuildRootPool(bundle, quote::RootFill::kOnDemand);
    decoded = quote::DecodeAllRoots(pool, bundle);
    benchmark::DoNotOptimize(decoded);
  }
  state.counters["decoded"] = static_cast<double>(decoded);
}
BENCHMARK(BM_BuildRootPoolAndDecodeAll)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
