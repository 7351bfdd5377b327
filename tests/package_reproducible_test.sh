#!/bin/sh
# The .deb as a distribution builds it: the build tree under test and one
# more clean build of the source tree, in a folder of another name and depth
# so that a leaked build path shows, pack to the same bytes; every time stamp
# in the package is the release date, the changelog's latest entry; the
# program is hardened and carries neither build folder's path nor the
# source's. Leaves the package in OUT_DIR for the lintian check.
# Usage: package_reproducible_test.sh SOURCE_DIR BUILD_DIR OUT_DIR CXX_COMPILER
set -eu
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
out=$3
cxx=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
rm -rf "$out"
mkdir -p "$out"
log="$scratch/log"

# pack TREE DEB_DIR: packs the built TREE into DEB_DIR.
pack() {
  if ! (cd "$1" && env -u SOURCE_DATE_EPOCH cpack -G DEB -B "$2") >"$log" 2>&1; then
    cat "$log"
    echo "packing $1 failed"
    exit 1
  fi
}

second="$scratch/second-tree/build"
if ! { cmake -S "$src" -B "$second" -G Ninja -DCMAKE_BUILD_TYPE=Release \
         -DCMAKE_CXX_COMPILER="$cxx" -DBUILD_TESTING=OFF &&
       cmake --build "$second" --target tessaline; } >"$log" 2>&1; then
  cat "$log"
  echo "building in $second failed"
  exit 1
fi
pack "$build" "$scratch/deb1"
pack "$second" "$scratch/deb2"
deb1=$(ls "$scratch"/deb1/*.deb)
deb2=$(ls "$scratch"/deb2/*.deb)
sha256sum "$deb1" "$deb2"
cmp "$deb1" "$deb2" || { echo "two builds of the same tree give different packages"; exit 1; }

for tree in "$build" "$second"; do
  for path in "$src" "$build" "$second"; do
    if grep -q -F "$path" "$tree/tessaline"; then
      echo "$tree/tessaline holds the path $path"
      exit 1
    fi
  done
done

# Every member and every file carries the release date, never the time of
# the build.
epoch=$(dpkg-parsechangelog -l "$src/packaging/changelog" -S Timestamp)
stamp=$(date -u -d "@$epoch" "+%Y-%m-%d %H:%M:%S")
stamps=$(dpkg-deb --fsys-tarfile "$deb1" | TZ=UTC tar -t -v --full-time -f - | awk '{print $4 " " $5}' | sort -u)
[ "$stamps" = "$stamp" ] || { echo "time stamps in the package: $stamps, expected $stamp"; exit 1; }
ar_stamps=$(ar tv "$deb1" | awk '{print $4 $5 $6 $7}' | sort -u | wc -l)
[ "$ar_stamps" -eq 1 ] || { echo "archive members carry different times:"; ar tv "$deb1"; exit 1; }

# The packaged program: hardened, and stripped of what a package does not need.
dpkg-deb -x "$deb1" "$scratch/root"
program="$scratch/root/usr/bin/tessaline"
readelf -d "$program" | grep -q "BIND_NOW" || { echo "not linked with -z now"; exit 1; }
readelf -lW "$program" | grep -q "GNU_RELRO" || { echo "not linked with -z relro"; exit 1; }
imports=$(readelf --dyn-syms -W "$program")
echo "$imports" | grep -q "__stack_chk_fail" || { echo "no stack protector"; exit 1; }
echo "$imports" | grep -v "__stack_chk_fail" | grep -q "_chk@" ||
  { echo "no fortified libc calls"; exit 1; }
sections=$(readelf -SW "$program" | sed -n 's/^ *\[ *[0-9]*\] \([^ ]*\).*/\1/p')
for unneeded in .comment .note .symtab .debug_info; do
  if echo "$sections" | grep -qx -F "$unneeded"; then
    echo "the packaged program keeps section $unneeded"
    exit 1
  fi
done

cp "$deb1" "$out/"
echo "package reproducible and hardened"
