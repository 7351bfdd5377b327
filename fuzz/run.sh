#!/bin/sh
# Runs the libFuzzer targets built in BUILD_DIR (by `make fuzz`, which builds
# them with clang and runs this with the sanitizers' options), each for a
# bounded time on a scratch copy of its committed seed corpus
# (BUILD_DIR/corpus/<target>; fuzz/corpus/ is never written).
#
#   fuzz/run.sh BUILD_DIR             every target built there
#   fuzz/run.sh BUILD_DIR fuzz_table  only these
#
# Variables: FUZZ_SECONDS (time per target; make fuzz sets it), FUZZ_ARGS
# (extra libFuzzer options). Exits non-zero when a target is missing or finds a
# crash, leak, undefined behaviour or broken invariant; the input is left as
# BUILD_DIR/artifacts/<target>/crash-* (or leak-*, timeout-*, oom-*).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
[ "$#" -gt 0 ] || { echo "usage: fuzz/run.sh BUILD_DIR [TARGET...]" >&2; exit 2; }
build=$(cd "$1" && pwd)
shift
seconds=${FUZZ_SECONDS:?the time per target, in seconds}

if [ "$#" -gt 0 ]; then
  targets="$*"
else
  targets=""
  for program in "$build"/fuzz/fuzz_*; do
    [ -f "$program" ] && [ -x "$program" ] && targets="$targets $(basename "$program")"
  done
  [ -n "$targets" ] || { echo "no fuzz targets in $build/fuzz" >&2; exit 1; }
fi

failed=""
for target in $targets; do
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  cp "$root/fuzz/corpus/$target"/* "$corpus"/ 2>/dev/null || true
  echo "== $target: $seconds s"
  # shellcheck disable=SC2086
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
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
