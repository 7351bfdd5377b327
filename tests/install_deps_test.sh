#!/bin/sh
# scripts/install-deps for each purpose. On a system without apt it installs
# nothing, names what to install by purpose, and fails; it needs both apt-get
# and dpkg-query, so a system with only one of them is one without apt too.
# With apt (stand-ins that record their calls), `run` asks for the packages
# that build the program and none of the test tools, `test` (the default) for
# everything, `portable` for clang with libc++ and the end-to-end tests' needs,
# `armhf` for the cross toolchain too; nothing is installed when nothing is
# missing, and an unknown purpose fails before any call.
# Usage: install_deps_test.sh INSTALL_DEPS
# Lists of packages and purposes are split into words on purpose.
# shellcheck disable=SC2086
set -eu
script=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Stand-ins that record any call: none may happen.
for tool in apt-get dpkg-query; do
  mkdir "$scratch/only-$tool"
  printf '#!/bin/sh\necho "%s $*" >> "%s/calls"\n' "$tool" "$scratch" > "$scratch/only-$tool/$tool"
  chmod +x "$scratch/only-$tool/$tool"
done
mkdir "$scratch/none"

for path in none only-apt-get only-dpkg-query; do
  for purpose in "" run test portable armhf; do
    status=0
    env PATH="$scratch/$path" /bin/sh "$script" $purpose >"$scratch/out" 2>&1 || status=$?
    if [ "$status" -eq 0 ]; then
      echo "$path: install-deps $purpose succeeded"
      exit 1
    fi
    for need in "C++20 compiler" "CMake 3.20" "Ninja" "pkg-config" "libcurl" "OpenSSL or LibreSSL" \
                "zlib" "GoogleTest" "Google Benchmark" "Python 3" "openssl command" "libc++" \
                "DEPS=true"; do
      grep -q -F "$need" "$scratch/out" ||
        { echo "$path, $purpose: no mention of $need:"; cat "$scratch/out"; exit 1; }
    done
  done
done
if [ -e "$scratch/calls" ]; then
  echo "install-deps called:"
  cat "$scratch/calls"
  exit 1
fi
cat "$scratch/out"
echo "install-deps names the needs where apt is missing"

# A Debian system as root: dpkg-query knows the packages named in
# $scratch/installed (every package, and armhf as a foreign architecture,
# when it holds "all"); apt-get and dpkg record their calls.
apt="$scratch/apt"
mkdir "$apt"
cat > "$apt/dpkg-query" <<STUB
#!/bin/sh
for p; do :; done
if grep -qx -e all -e "\$p" "$scratch/installed"; then printf 'install ok installed'; else exit 1; fi
STUB
printf '#!/bin/sh\necho "apt-get $*" >> "%s/calls"\n' "$scratch" > "$apt/apt-get"
cat > "$apt/dpkg" <<STUB
#!/bin/sh
echo "dpkg \$*" >> "$scratch/calls"
if [ "\$1" = --print-foreign-architectures ] && grep -qx all "$scratch/installed"; then echo armhf; fi
STUB
printf '#!/bin/sh\necho 0\n' > "$apt/id"
chmod +x "$apt"/*

# asked PURPOSE: the packages install-deps PURPOSE installs with nothing
# installed, one a line.
asked() {
  : > "$scratch/installed"
  rm -f "$scratch/calls"
  PATH="$apt:$PATH" /bin/sh "$script" "$@" >/dev/null ||
    { echo "install-deps $*: failed"; exit 1; }
  grep -q "^apt-get update" "$scratch/calls" || { echo "install-deps $*: no apt-get update"; exit 1; }
  sed -n 's/^apt-get install -y -qq --no-install-recommends //p' "$scratch/calls" | tr ' ' '\n'
}
# expect PURPOSE LIST yes|no PACKAGES...: each package is in LIST, or is not.
expect() {
  purpose=$1 list=$2 wanted=$3
  shift 3
  for p; do
    if echo "$list" | grep -qx -F "$p"; then found=yes; else found=no; fi
    [ "$found" = "$wanted" ] || { echo "install-deps $purpose, $p asked: $found"; exit 1; }
  done
}

build="cmake ninja-build g++ pkg-config dpkg-dev libcurl4-openssl-dev libssl-dev zlib1g-dev"
e2e="python3 openssl"
tests="libgtest-dev libgmock-dev libbenchmark-dev valgrind clang libclang-rt-14-dev lintian bmake
  clang-format clang-tidy groff-base man-db"
libcxx="libc++-dev libc++abi-dev"
armhf="g++-arm-linux-gnueabihf qemu-user libcurl4-openssl-dev:armhf libgtest-dev:armhf"

run=$(asked run)
expect run "$run" yes $build
expect run "$run" no $e2e $tests $libcxx $armhf
test=$(asked test)
expect test "$test" yes $build $e2e $tests
expect test "$test" no $libcxx $armhf
[ "$(asked)" = "$test" ] || { echo "install-deps without a purpose differs from test"; exit 1; }
portable=$(asked portable)
expect portable "$portable" yes $build $e2e clang $libcxx
expect portable "$portable" no libgtest-dev libgmock-dev libbenchmark-dev valgrind lintian bmake $armhf
cross=$(asked armhf)
expect armhf "$cross" yes $build $e2e $tests $armhf
grep -q "^dpkg --add-architecture armhf" "$scratch/calls" || { echo "armhf: no foreign architecture"; exit 1; }
[ "$(asked --armhf)" = "$cross" ] || { echo "install-deps --armhf differs from armhf"; exit 1; }

# Nothing missing: nothing to do.
for purpose in run test portable armhf; do
  echo all > "$scratch/installed"
  rm -f "$scratch/calls"
  PATH="$apt:$PATH" /bin/sh "$script" "$purpose" >/dev/null || { echo "$purpose: failed"; exit 1; }
  if grep -q "^apt-get" "$scratch/calls" 2>/dev/null; then
    echo "install-deps $purpose with everything installed called:"; cat "$scratch/calls"; exit 1
  fi
done

# An unknown purpose: a usage line, no call.
rm -f "$scratch/calls"
status=0
PATH="$apt:$PATH" /bin/sh "$script" everything >"$scratch/out" 2>&1 || status=$?
if [ "$status" -eq 0 ] || ! grep -q "usage:" "$scratch/out" || [ -e "$scratch/calls" ]; then
  echo "install-deps everything: status $status"
  cat "$scratch/out" "$scratch/calls" 2>/dev/null
  exit 1
fi
echo "install-deps asks for each purpose's packages"
