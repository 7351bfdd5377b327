#!/bin/sh
# The .deb as a distribution builds it: two clean builds of the source tree,
# in folders of different names and depths so that a leaked build path
# shows, pack to the same bytes; every time stamp in the package is the last
# commit's; the program is hardened and carries neither build folder's path.
# Leaves the package in OUT_DIR for the lintian check.
# Usage: package_reproducible_test.sh SOURCE_DIR OUT_DIR CXX_COMPILER
set -eu
src=$(cd "$1" && pwd)
out=$2
cxx=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
rm -rf "$out"
mkdir -p "$out"

# Builds and packs one tree; the package lands in $1/deb.
pack() {
  tree=$1
  log="$scratch/log"
  if ! { cmake -S "$src" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
           -DCMAKE_CXX_COMPILER="$cxx" -DBUILD_TESTING=OFF -DTESSALINE_BUILD_BENCH=OFF &&
         cmake --build "$tree" -j 2 &&
         (cd "$tree" && env -u SOURCE_DATE_EPOCH cpack -G DEB -B "$tree/deb"); } >"$log" 2>&1; then
    cat "$log"
    echo "building or packing in $tree failed"
    exit 1
  fi
}

first="$scratch/a"
second="$scratch/second-tree/build"
pack "$first"
pack "$second"
deb1=$(ls "$first"/deb/*.deb)
deb2=$(ls "$second"/deb/*.deb)
sha256sum "$deb1" "$deb2"
cmp "$deb1" "$deb2" || { echo "two builds of the same tree give different packages"; exit 1; }

for tree in "$first" "$second"; do
  for path in "$src" "$first" "$second"; do
    if grep -q -F "$path" "$tree/tessaline"; then
      echo "$tree/tessaline holds the path $path"
      exit 1
    fi
  done
done

# Every member and every file carries the commit's time (or the fixed time
# outside a git checkout), never the time of the build.
if epoch=$(git -C "$src" log -1 --format=%ct 2>/dev/null); then :; else epoch=1797379200; fi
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
