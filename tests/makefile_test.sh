#!/bin/sh
# `make run` and `make test` run the same commands under BSD make (bmake) as
# under GNU make, with a job count the shell worked out: `make run` asks only
# for the packages that build the program and builds its one target, set up
# without the tests in a new build folder and as it is in one that exists;
# `make test` asks for the tests' packages and builds everything. The Makefile
# runs in a scratch folder with install-deps, cmake, ctest and the program
# replaced by stand-ins that record their arguments, so nothing is built.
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
for tool in install-deps cmake ctest; do
  printf '#!/bin/sh\necho %s "$@" >> "%s/log"\n' "$tool" "$scratch" > "$scratch/bin/$tool"
  chmod +x "$scratch/bin/$tool"
done
printf '#!/bin/sh\necho tessaline "$@" >> "%s/log"\n' "$scratch" > "$scratch/work/build/tessaline"
chmod +x "$scratch/work/build/tessaline"
cp "$makefile" "$scratch/work/Makefile"

# record MAKE [ARGS...]: the commands MAKE ran for ARGS, one a line.
record() {
  rm -f "$scratch/log"
  (cd "$scratch/work" && PATH="$scratch/bin:$PATH" "$@" DEPS=install-deps >/dev/null) ||
    { echo "$* failed" >&2; exit 1; }
  cat "$scratch/log"
}
# The job count depends on the machine: any positive number will do.
same_jobs() { sed 's/ -j [1-9][0-9]*/ -j N/'; }

bsd=$(record bmake run test)
echo "$bsd"
expected="install-deps run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build build -j N --target tessaline
tessaline
install-deps test
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON
cmake --build build -j N
ctest --test-dir build --output-on-failure -j N --no-tests=error"
[ "$(echo "$bsd" | same_jobs)" = "$expected" ] ||
  { echo "bmake ran other commands than expected"; exit 1; }

if command -v make >/dev/null 2>&1 && make --version 2>/dev/null | grep -q "GNU Make"; then
  gnu=$(record make run test)
  [ "$gnu" = "$bsd" ] || { echo "GNU make ran:"; echo "$gnu"; exit 1; }
fi

# A job count given on the command line wins.
jobs=$(record bmake run test JOBS=3 | grep -c -E -- ' -j 3( |$)')
[ "$jobs" -eq 3 ] || { echo "JOBS=3 reached $jobs commands, expected 3"; exit 1; }

# A build folder set up before (by make test) keeps its settings under make run.
touch "$scratch/work/build/CMakeCache.txt"
again=$(record bmake run | same_jobs)
expected="install-deps run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j N --target tessaline
tessaline"
[ "$again" = "$expected" ] || { echo "make run in a set-up build folder ran:"; echo "$again"; exit 1; }

# DEPS=true still skips the packages.
(cd "$scratch/work" && PATH="$scratch/bin:$PATH" bmake run DEPS=true >/dev/null) ||
  { echo "make run DEPS=true failed"; exit 1; }
echo "Makefile runs the same under bmake and GNU make"
