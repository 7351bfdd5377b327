#!/bin/sh
# The manual page renders for a terminal without a single warning.
set -eu
page="$1"
warnings=$(groff -Tutf8 -ww -z -man "$page" 2>&1)
[ -z "$warnings" ] || { echo "groff warns:"; echo "$warnings"; exit 1; }
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "man warns:"; echo "$warnings"; exit 1; }
LC_ALL=C.UTF-8 man -l "$page" 2>/dev/null | grep -q "TESSALINE_EAST_ASIAN"
echo "manual page renders cleanly"
