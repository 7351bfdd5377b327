#!/bin/sh
# Staged installation and the Debian package: both hold the program, the
# manual page, the copyright file, the changelog and the bash completion, and
# the installed program runs.
# Usage: install_test.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# cmake --install with DESTDIR staging.
DESTDIR="$scratch/stage" cmake --install "$build" --prefix /opt/tessaline >/dev/null
test -x "$scratch/stage/opt/tessaline/bin/tessaline"
test -s "$scratch/stage/opt/tessaline/share/man/man1/tessaline.1.gz"
test -s "$scratch/stage/opt/tessaline/share/doc/tessaline/copyright"
test -s "$scratch/stage/opt/tessaline/share/doc/tessaline/changelog.gz"
test -s "$scratch/stage/opt/tessaline/share/bash-completion/completions/tessaline"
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
test -s "$scratch/root/usr/share/bash-completion/completions/tessaline"
# The copyright file is machine-readable and covers the carried roots and the
# Unicode data; the changelog's latest entry is this version.
copyright="$scratch/root/usr/share/doc/tessaline/copyright"
head -1 "$copyright" | grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
for license in Expat MPL-2.0 Unicode-3.0; do
  grep -qx "License: $license" "$copyright" || { echo "copyright: no $license text"; exit 1; }
done
grep -q "^Files: quote/certs/cacert.pem$" "$copyright"
version=$(dpkg-deb -f "$deb" Version)
zcat "$scratch/root/usr/share/doc/tessaline/changelog.gz" | head -1 | grep -q "^tessaline ($version) " ||
  { echo "changelog does not start with version $version"; exit 1; }
dpkg-deb -f "$deb" Description | grep -q "TESSALINE_EAST_ASIAN" ||
  { echo "no extended description"; exit 1; }
"$scratch/root/usr/bin/tessaline" -author > "$scratch/about"
test "$(wc -l < "$scratch/about")" -eq 6
grep -qx "电子邮箱：hello@tessaline.example" "$scratch/about"
echo "install and package ok"
