#!/bin/sh
# `make run` and `make test` run the same commands under BSD make (bmake) as
# under GNU make, with a job count the shell worked out. The Makefile runs in
# a scratch folder with cmake, ctest and the program replaced by stand-ins
# that record their arguments, so nothing is built.
# Usage: makefile_test.sh MAKEFILE
set -eu
makefile=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
if ! command -v bmake >/dev/null 2>&1; then
  echo "SKIPPED: bmake is not installed (scripts/install-deps installs it on Debian)"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin" "$scratch/work" "$scratch/work/build"
for tool in cmake ctest; do
  printf '#!/bin/sh\necho %s "$@" >> "%s/log"\n' "$tool" "$scratch" > "$scratch/bin/$tool"
  chmod +x "$scratch/bin/$tool"
done
printf '#!/bin/sh\necho tessaline "$@" >> "%s/log"\n' "$scratch" > "$scratch/work/build/tessaline"
chmod +x "$scratch/work/build/tessaline"
cp "$makefile" "$scratch/work/Makefile"

# record MAKE [ARGS...]: the commands MAKE ran for `run test`, one a line.
record() {
  rm -f "$scratch/log"
  (cd "$scratch/work" && PATH="$scratch/bin:$PATH" "$@" run test DEPS=true >/dev/null) ||
    { echo "$* run test failed" >&2; exit 1; }
  cat "$scratch/log"
}

bsd=$(record bmake)
echo "$bsd"
# The job count depends on the machine: any positive number will do.
commands=$(echo "$bsd" | sed 's/ -j [1-9][0-9]*/ -j N/')
expected="cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j N
tessaline
ctest --test-dir build --output-on-failure -j N --no-tests=error"
[ "$commands" = "$expected" ] || { echo "bmake ran other commands than expected"; exit 1; }

if command -v make >/dev/null 2>&1 && make --version 2>/dev/null | grep -q "GNU Make"; then
  gnu=$(record make)
  [ "$gnu" = "$bsd" ] || { echo "GNU make ran:"; echo "$gnu"; exit 1; }
fi

# A job count given on the command line wins.
jobs=$(record bmake JOBS=3 | grep -c -E -- ' -j 3( |$)')
[ "$jobs" -eq 2 ] || { echo "JOBS=3 reached $jobs commands, expected 2"; exit 1; }
echo "Makefile runs the same under bmake and GNU make"
