#!/bin/sh
# The manual page as the build writes it: dated with the changelog's latest
# entry, and rendered for a terminal without a single warning.
# Usage: manual_page_test.sh BUILT_PAGE CHANGELOG
set -eu
page=$1
changelog=$2
# The day as the entry writes it ("Wed, 16 Dec 2026 00:00:00 +0000").
# shellcheck disable=SC2046
set -- $(dpkg-parsechangelog -l "$changelog" -S Date)
date=$(date -d "$2 $3 $4" +%F)
head -n 5 "$page" | grep -q "^\.TH TESSALINE 1 $date " ||
  { echo "the title line does not carry the changelog's date $date:"; grep '^\.TH' "$page"; exit 1; }
warnings=$(groff -Tutf8 -ww -z -man "$page" 2>&1)
[ -z "$warnings" ] || { echo "groff warns:"; echo "$warnings"; exit 1; }
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "man warns:"; echo "$warnings"; exit 1; }
LC_ALL=C.UTF-8 man -l "$page" 2>/dev/null | grep -q "TESSALINE_EAST_ASIAN"
echo "manual page dated $date and renders cleanly"
