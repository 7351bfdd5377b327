#!/bin/sh
# Staged installation and the Debian package: both hold the program and the
# manual page, and the installed program runs.
# Usage: install_test.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# cmake --install with DESTDIR staging.
DESTDIR="$scratch/stage" cmake --install "$build" --prefix /opt/tessaline >/dev/null
test -x "$scratch/stage/opt/tessaline/bin/tessaline"
test -s "$scratch/stage/opt/tessaline/share/man/man1/tessaline.1.gz"
"$scratch/stage/opt/tessaline/bin/tessaline" -author | grep -qx "软件名称：Tessaline"

# The .deb: right runtime dependencies, and the unpacked program runs.
(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/deb" >/dev/null)
deb=$(ls "$scratch"/deb/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
echo "$depends" | grep -q "libcurl4" || { echo "no libcurl4 dependency"; exit 1; }
echo "$depends" | grep -q "libssl3" || { echo "no libssl3 dependency"; exit 1; }
dpkg -x "$deb" "$scratch/root"
test -s "$scratch/root/usr/share/man/man1/tessaline.1.gz"
"$scratch/root/usr/bin/tessaline" -author > "$scratch/about"
test "$(wc -l < "$scratch/about")" -eq 6
grep -qx "电子邮箱：hello@tessaline.example" "$scratch/about"
echo "install and package ok"
