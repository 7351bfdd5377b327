#!/bin/sh
# lintian finds nothing to say about the package: no error, warning or
# information tag. Pedantic and experimental tags are shown but not fatal;
# every tag comes with lintian's explanation.
# Usage: lintian_test.sh DEB_DIR
set -eu
if ! command -v lintian >/dev/null 2>&1; then
  echo "SKIPPED: lintian is not installed (scripts/install-deps installs it on Debian)"
  exit 77
fi
deb=$(ls "$1"/*.deb)
# lintian notes on standard error that it runs as root; that is no finding.
tags=$(lintian --display-info --pedantic --display-experimental --info "$deb" 2>&1 |
       grep -v "running with root privileges" || true)
[ -z "$tags" ] || echo "$tags"
if echo "$tags" | grep -q "^[EWI]: "; then
  echo "lintian objects to $(basename "$deb")"
  exit 1
fi
echo "lintian: no errors, warnings or information tags"
