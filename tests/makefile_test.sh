#!/bin/sh
# What the Makefile's targets do, under BSD make (bmake) and GNU make alike.
# The Makefile runs in a scratch folder where install-deps, cmake, ctest,
# cpack, python3, run-clang-tidy, check-format and fuzz/run.sh are stand-ins: they record
# what they were asked, cmake makes the build folders, the program and the
# installed files it was asked for, so nothing is compiled. Checked:
#   make run      the build packages alone, a new folder set up without the
#                 tests, the program alone built and run
#   make test     the test packages, everything built, the suite run; a make
#                 run after it keeps the tests in the build folder
#   make install  like make run, and the files land under DESTDIR and PREFIX;
#                 make -n install names no test package and no test target
#   make clean    removes every folder that any target made
#   JOBS, CLANG and DEPS=true reach every command they concern, and the
#   sanitized suite and the fuzzers run with the same sanitizer options;
#   every target runs the same commands under both makes.
# Usage: makefile_test.sh MAKEFILE
set -eu
makefile=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
if ! command -v bmake >/dev/null 2>&1; then
  echo "SKIPPED: bmake is not installed (scripts/install-deps installs it on Debian)"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
log="$scratch/log"
bin="$scratch/bin"
mkdir "$bin"
fail() {
  echo "$*"
  [ ! -e "$log" ] || { echo "recorded:"; cat "$log"; }
  exit 1
}

cat > "$bin/install-deps" <<STUB
#!/bin/sh
echo "deps \$*" >> "$log"
STUB
# cmake -S . -B DIR ARGS: makes DIR and adds ARGS' -D settings to its cache.
# cmake --build DIR [-j N] [--target T...]: "makes" the targets (all when
# none is named); the program is a stand-in that records its run.
# cmake --install DIR --prefix P: copies the program to \$DESTDIR/P/bin.
cat > "$bin/cmake" <<STUB
#!/bin/sh
case "\$1" in
  -S)
    dir=\$4
    echo "configure \$dir CXX=\${CXX:-} \$*" >> "$log"
    mkdir -p "\$dir"
    for arg; do
      case "\$arg" in -D*) echo "\${arg#-D}" >> "\$dir/CMakeCache.txt" ;; esac
    done
    ;;
  --build)
    dir=\$2
    echo "build \$*" >> "$log"
    printf '#!/bin/sh\necho "ran %s/tessaline" >> "%s"\n' "\$dir" "$log" > "\$dir/tessaline"
    chmod +x "\$dir/tessaline"
    ;;
  --install)
    echo "install \$* DESTDIR=\${DESTDIR:-}" >> "$log"
    mkdir -p "\${DESTDIR:-}\$4/bin"
    cp "\$2/tessaline" "\${DESTDIR:-}\$4/bin/"
    ;;
  *) echo "cmake stand-in: \$*" >&2; exit 1 ;;
esac
STUB
for tool in ctest cpack python3 run-clang-tidy check-format run.sh; do
  cat > "$bin/$tool" <<STUB
#!/bin/sh
echo "$tool \$* ASAN_OPTIONS=\${ASAN_OPTIONS:-} UBSAN_OPTIONS=\${UBSAN_OPTIONS:-}" >> "$log"
STUB
done
chmod +x "$bin"/*

# fresh: an empty work folder holding the Makefile and the scripts it calls.
fresh() {
  rm -rf "$scratch/work"
  mkdir -p "$scratch/work/scripts" "$scratch/work/fuzz"
  cp "$makefile" "$scratch/work/Makefile"
  ln -s "$bin/check-format" "$scratch/work/scripts/check-format"
  ln -s "$bin/run.sh" "$scratch/work/fuzz/run.sh"
  rm -f "$log"
}
# in_work MAKE ARGS...: runs MAKE ARGS in the work folder with the stand-ins.
in_work() {
  (cd "$scratch/work" && PATH="$bin:$PATH" "$@" DEPS=install-deps >/dev/null 2>&1) ||
    fail "$* failed"
}
# lines PATTERN: the recorded lines that match PATTERN.
lines() { grep -e "$1" "$log" || true; }
# cached DIR NAME: the last value given to NAME in DIR's cache.
cached() { sed -n "s/^$2=//p" "$scratch/work/$1/CMakeCache.txt" | tail -n 1; }

makes=bmake
if command -v make >/dev/null 2>&1 && make --version 2>/dev/null | grep -q "GNU Make"; then
  makes="$makes make"
fi
for make in $makes; do
  # make run in a new folder.
  fresh
  in_work "$make" run
  [ "$(lines '^deps')" = "deps run" ] || fail "$make run: packages not those of run"
  [ "$(cached build BUILD_TESTING)" = OFF ] || fail "$make run: build folder set up with the tests"
  [ "$(lines '^build' | sed 's/ -j [0-9]*//')" = "build --build build --target tessaline" ] ||
    fail "$make run: built more than the program"
  lines '^ran build/tessaline' | grep -q . || fail "$make run: the program did not run"
  lines '^ctest' | grep -q . && fail "$make run: ran tests"

  # make test, then make run in the same folder.
  fresh
  in_work "$make" test
  [ "$(lines '^deps')" = "deps test" ] || fail "$make test: packages not those of test"
  [ "$(cached build BUILD_TESTING)" = ON ] || fail "$make test: tests not set up"
  lines '^build' | grep -q -e '--target' && fail "$make test: did not build everything"
  lines '^ctest' | grep -q -e '--test-dir build ' || fail "$make test: no suite over build"
  in_work "$make" run
  [ "$(cached build BUILD_TESTING)" = ON ] || fail "$make run after make test turned the tests off"

  # make install, staged, and what make -n install would do.
  fresh
  in_work "$make" install PREFIX=/opt/t DESTDIR="$scratch/stage"
  [ -x "$scratch/stage/opt/t/bin/tessaline" ] || fail "$make install: nothing under DESTDIR/PREFIX"
  rm -rf "$scratch/stage"
  (cd "$scratch/work" && DESTDIR="$scratch/stage" PATH="$bin:$PATH" "$make" install DEPS=install-deps \
    >/dev/null 2>&1) || fail "$make install with DESTDIR in the environment failed"
  [ -x "$scratch/stage/usr/local/bin/tessaline" ] || fail "$make install: not under DESTDIR/usr/local"
  [ "$(lines '^deps' | sort -u)" = "deps run" ] || fail "$make install: packages not those of run"
  lines '^build' | grep -v -e '--target tessaline$' | grep -q . && fail "$make install: built more"
  fresh
  planned=$(cd "$scratch/work" && "$make" -n install)
  for word in "install-deps test" "BUILD_TESTING=ON" "ctest" "_test"; do
    echo "$planned" | grep -q -F -e "$word" && fail "$make -n install names $word: $planned"
  done
  echo "$planned" | grep -e '--build' | grep -v -e '--target tessaline$' | grep -q . &&
    fail "$make -n install builds more than the program: $planned"

  echo "$make: run, test and install hold"
done

# What every target does is the same under both makes (checked below), so
# the rest is checked under bmake alone.
make=bmake
# Every target, then make clean: no folder any of them made is left.
fresh
targets=$(sed -n 's/^\([a-z][a-z-]*\):.*/\1/p' "$makefile" | grep -v -x clean)
for target in $targets; do in_work "$make" "$target"; done
made=$(cd "$scratch/work" && ls)
[ "$(echo "$made" | wc -l)" -gt 4 ] || fail "$make: the targets made only: $made"
in_work "$make" clean
left=$(cd "$scratch/work" && ls)
[ "$left" = "$(printf 'Makefile\nfuzz\nscripts')" ] || fail "$make clean left: $left"

# The settings given on the command line reach every command they concern.
fresh
for target in $targets; do in_work "$make" "$target" JOBS=3 CLANG=clang-x; done
grep -e '^build' -e '^ctest' -e '^run-clang-tidy' "$log" | grep -v -e '-j 3\( \|$\)' |
  grep . && fail "$make: JOBS=3 did not reach these"
for folder in build-sanitize build-portable build-fuzz; do
  [ -n "$(lines "^configure $folder CXX=clang-x ")" ] || fail "CLANG=clang-x did not reach $folder"
done
rm -f "$log"
in_work "$make" sanitize
in_work "$make" fuzz
options=$(grep -e '^ctest' -e '^run.sh' "$log" | sed 's/.* ASAN_OPTIONS=/ASAN_OPTIONS=/' | sort -u)
[ "$(echo "$options" | wc -l)" -eq 1 ] || fail "$make: the sanitized suite and the fuzzers differ: $options"
echo "$options" | grep -q 'ASAN_OPTIONS=[^ ]*detect_leaks=1' || fail "$make: leaks not fatal: $options"
(cd "$scratch/work" && rm -f "$log" && PATH="$bin:$PATH" "$make" run test DEPS=true >/dev/null) ||
  fail "$make run test DEPS=true failed"
lines '^deps' | grep -q . && fail "$make: DEPS=true still asked for packages"
echo "clean and the settings hold"

# Both makes run the same commands.
if [ "$makes" = "bmake make" ]; then
  for make in bmake make; do
    fresh
    for target in $targets; do in_work "$make" "$target" JOBS=2; done
    mv "$log" "$scratch/$make.log"
  done
  cmp -s "$scratch/bmake.log" "$scratch/make.log" ||
    fail "bmake and GNU make ran different commands: $(diff "$scratch/bmake.log" "$scratch/make.log")"
  echo "bmake and GNU make run the same commands"
fi
