#!/bin/sh
# The manual page as the build writes it: dated with the changelog's latest
# entry, giving the root store's date as the bundle's header does, and
# rendered for a terminal without a single warning.
# Usage: manual_page_test.sh BUILT_PAGE CHANGELOG ROOT_BUNDLE
set -eu
page=$1
changelog=$2
bundle=$3
# The day as the entry writes it ("Wed, 16 Dec 2026 00:00:00 +0000").
# shellcheck disable=SC2046
set -- $(dpkg-parsechangelog -l "$changelog" -S Date)
date=$(date -d "$2 $3 $4" +%F)
grep -m 1 '^\.TH' "$page" | grep -q "^\.TH TESSALINE 1 $date " ||
  { echo "the title line does not carry the changelog's date $date:"; grep '^\.TH' "$page"; exit 1; }
# The store's day as the bundle's header writes it
# ("## Certificate data from Mozilla as of: Tue Nov  4 04:12:02 2025 GMT");
# a bundle without one leaves the source's words.
header=$(grep -m 1 '^## Certificate data from Mozilla as of: ' "$bundle" || true)
if [ -n "$header" ]; then
  # shellcheck disable=SC2086
  set -- ${header#*: }
  store_date=$(LC_ALL=C date -u -d "$2 $3 $5" '+%-d %B %Y')
else
  store_date="the date in quote/certs/cacert.pem"
fi
# Lines wide enough that no paragraph breaks, so no hyphen cuts the date.
wide=$(LC_ALL=C.UTF-8 MANWIDTH=2000 man -l "$page" 2>/dev/null)
echo "$wide" | grep -q "root store as of $store_date) and trusts only those" ||
  { echo "the manual page does not give the root store's date, $store_date:";
    echo "$wide" | grep -o "root store as of [^)]*)"; exit 1; }
warnings=$(groff -Tutf8 -ww -z -man "$page" 2>&1)
[ -z "$warnings" ] || { echo "groff warns:"; echo "$warnings"; exit 1; }
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "man warns:"; echo "$warnings"; exit 1; }
LC_ALL=C.UTF-8 man -l "$page" 2>/dev/null | grep -q "TESSALINE_EAST_ASIAN"
echo "manual page dated $date, root store of $store_date, renders cleanly"
