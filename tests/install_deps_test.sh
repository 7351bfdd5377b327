#!/bin/sh
# scripts/install-deps on a system without apt: it installs nothing, names
# what to install by purpose, and fails. It needs both apt-get and dpkg-query,
# so a system with only one of them is one without apt too.
# Usage: install_deps_test.sh INSTALL_DEPS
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
  status=0
  env PATH="$scratch/$path" /bin/sh "$script" >"$scratch/out" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    echo "$path: install-deps succeeded"
    exit 1
  fi
  for need in "C++20 compiler" "CMake 3.20" "Ninja" "pkg-config" "libcurl" "OpenSSL or LibreSSL" \
              "zlib" "GoogleTest" "Google Benchmark" "Python 3" "openssl command" "DEPS=true"; do
    grep -q -F "$need" "$scratch/out" || { echo "$path: no mention of $need:"; cat "$scratch/out"; exit 1; }
  done
done
if [ -e "$scratch/calls" ]; then
  echo "install-deps called:"
  cat "$scratch/calls"
  exit 1
fi
cat "$scratch/out"
echo "install-deps names the needs where apt is missing"
