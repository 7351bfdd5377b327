#!/bin/bash
# The bash completion offers the flags while only flags precede the cursor,
# and nothing once a word that ends the flags (a non-flag, "--") comes first.
# Usage: completion_test.sh COMPLETION_FILE
set -eu
file=$1
failures=0

# check "WORDS, the last being the one completed" "EXPECTED OFFERS"
check() {
  local got
  got=$(bash -c '
    source "$1" || exit 1
    complete -p tessaline >/dev/null || exit 1
    read -ra COMP_WORDS <<<"$2"
    [[ $2 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _tessaline
    if ((${#COMPREPLY[@]})); then printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | tr "\n" " "; fi' _ "$file" "$1")
  if [ "$got" != "$2" ]; then
    echo "\"$1\": offered \"$got\", expected \"$2\""
    failures=$((failures + 1))
  fi
}

check "tessaline " "-author -h -help "
check "tessaline -" "-author -h -help "
check "tessaline -a" "-author "
check "tessaline -h" "-h -help "
check "tessaline --he" "--help "
check "tessaline --" "--author --h --help "
check "tessaline -author " "-author -h -help "
check "tessaline -author = true -h" "-h -help "
check "tessaline -x" ""
check "tessaline quotes " ""
check "tessaline quotes -" ""
check "tessaline - -" ""
check "tessaline -- -" ""
check "tessaline -author -- " ""

[ "$failures" -eq 0 ] || exit 1
echo "completion offers the flags"
