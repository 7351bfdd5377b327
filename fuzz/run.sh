#!/bin/sh
# Builds the libFuzzer targets with clang (build-fuzz/) and runs each for a
# bounded time on a scratch copy of its committed seed corpus
# (build-fuzz/corpus/<target>; fuzz/corpus/ is never written).
#
#   fuzz/run.sh                       every target, FUZZ_SECONDS (60) each
#   FUZZ_SECONDS=600 fuzz/run.sh fuzz_table fuzz_width
#
# Variables: FUZZ_SECONDS (time per target), FUZZ_BUILD (build directory,
# default build-fuzz), FUZZ_JOBS (build parallelism, default 2), FUZZ_ARGS
# (extra libFuzzer options). Exits non-zero when a build fails or any target
# finds a crash, leak, undefined behaviour or broken invariant; the input is
# left as <build>/artifacts/<target>/crash-* (or leak-*, timeout-*, oom-*).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-60}
build=${FUZZ_BUILD:-$root/build-fuzz}
jobs=${FUZZ_JOBS:-2}
all_targets="fuzz_decode fuzz_width fuzz_table fuzz_heading fuzz_command_line fuzz_root_pool"

if [ "$#" -gt 0 ]; then targets="$*"; else targets=$all_targets; fi

CXX=${CXX_FUZZ:-clang++} cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALINE_FUZZ=ON \
  -DBUILD_TESTING=OFF -DTESSALINE_BUILD_BENCH=OFF >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" -j "$jobs" --target $targets

failed=""
for target in $targets; do
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  cp "$root/fuzz/corpus/$target"/* "$corpus"/ 2>/dev/null || true
  echo "== $target: $seconds s"
  # shellcheck disable=SC2086
  if ! ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
      "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$artifacts/" ${FUZZ_ARGS:-} "$corpus" >"$build/$target.log" 2>&1; then
    echo "!! $target found a fault; see $build/$target.log and $artifacts/"
    failed="$failed $target"
  fi
  grep -E '^#[0-9]+[[:space:]]+DONE' "$build/$target.log" | tail -n 1 || true
done

if [ -n "$failed" ]; then
  echo "fuzzing found faults in:$failed" >&2
  exit 1
fi
echo "fuzzing found nothing"
