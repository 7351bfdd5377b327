#!/bin/sh
# scripts/install-deps for each purpose, against stand-ins of apt-get, dpkg,
# dpkg-query, id and sudo that record their calls. What it asks for is
# checked by relation, not against a copy of its list: `run` asks for a part
# of what `test` and `portable` ask for and for none of the test tools,
# `armhf` for all of `test` and the foreign architecture; only what is
# missing is installed, through sudo when not root; an unknown purpose fails
# before any call. Without apt (or with only one of apt-get and dpkg-query)
# it installs nothing, names each purpose's needs, and fails.
# Usage: install_deps_test.sh INSTALL_DEPS
set -eu
script=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
calls="$scratch/calls"
fail() {
  echo "$*"
  [ ! -e "$calls" ] || { echo "calls:"; cat "$calls"; }
  exit 1
}

# A Debian system: dpkg-query knows the packages named in $scratch/installed,
# and armhf as a foreign architecture when that file holds "armhf"; every
# call is recorded. `id -u` answers $scratch/uid.
apt="$scratch/apt"
mkdir "$apt"
cat > "$apt/dpkg-query" <<STUB
#!/bin/sh
for p; do :; done
if grep -qx -F -e "\$p" "$scratch/installed"; then printf 'install ok installed'; else exit 1; fi
STUB
cat > "$apt/dpkg" <<STUB
#!/bin/sh
echo "dpkg \$*" >> "$calls"
if [ "\$1" = --print-foreign-architectures ]; then grep -x armhf "$scratch/installed" || true; fi
STUB
printf '#!/bin/sh\necho "apt-get $*" >> "%s"\n' "$calls" > "$apt/apt-get"
printf '#!/bin/sh\necho "sudo $*" >> "%s"\n"$@"\n' "$calls" > "$apt/sudo"
printf '#!/bin/sh\ncat "%s/uid"\n' "$scratch" > "$apt/id"
chmod +x "$apt"/*
echo 0 > "$scratch/uid"

# run INSTALLED PURPOSE...: install-deps PURPOSE with the packages of
# INSTALLED (one a line) installed; its status is left in $status.
run() {
  printf '%s\n' "$1" > "$scratch/installed"
  shift
  rm -f "$calls"
  status=0
  PATH="$apt:$PATH" /bin/sh "$script" "$@" >"$scratch/out" 2>&1 || status=$?
}
# asked PURPOSE...: the packages installed with nothing installed, one a line.
asked() {
  run "" "$@"
  [ "$status" -eq 0 ] || fail "install-deps $*: status $status"
  grep -q "^apt-get update" "$calls" || fail "install-deps $*: no apt-get update"
  sed -n 's/^apt-get install -y -qq --no-install-recommends //p' "$calls" | tr ' ' '\n' | sort
}
# within A B: every line of A (sorted) is in B (sorted).
within() {
  printf '%s\n' "$2" > "$scratch/within"
  [ -z "$(printf '%s\n' "$1" | comm -23 - "$scratch/within")" ]
}

run_list=$(asked run)
test_list=$(asked test)
portable_list=$(asked portable)
armhf_list=$(asked armhf)
grep -q "^dpkg --add-architecture armhf" "$calls" || fail "armhf: no foreign architecture added"
[ -n "$run_list" ] || fail "install-deps run asks for nothing"
[ "$(asked)" = "$test_list" ] || fail "install-deps without a purpose differs from test"
within "$run_list" "$test_list" || fail "run asks for what test does not"
within "$run_list" "$portable_list" || fail "run asks for what portable does not"
within "$test_list" "$armhf_list" || fail "test asks for what armhf does not"
[ "$run_list" != "$test_list" ] || fail "test asks for nothing more than run"
within "$portable_list" "$test_list" && fail "portable asks for nothing beyond test (libc++)"
echo "$armhf_list" | grep -q ':armhf$' || fail "armhf asks for no armhf library"
for tool in libgtest-dev valgrind lintian clang; do
  echo "$run_list" | grep -qx -F "$tool" && fail "install-deps run asks for $tool"
done

# Everything installed: no apt-get; half installed: the other half alone.
for purpose in run test portable armhf unicode; do
  run "$(asked $purpose)
armhf" "$purpose"
  [ "$status" -eq 0 ] || fail "install-deps $purpose with everything installed: status $status"
  if grep -q -e "^apt-get" -e "^dpkg --add" "$calls" 2>/dev/null; then
    fail "install-deps $purpose with everything installed still installs"
  fi
done
half=$(echo "$test_list" | awk 'NR % 2')
run "$half" test
rest=$(sed -n 's/^apt-get install -y -qq --no-install-recommends //p' "$calls" | tr ' ' '\n' | sort)
[ "$rest" = "$(echo "$test_list" | awk 'NR % 2 == 0')" ] || fail "with half installed, asked for: $rest"

# Not root: through sudo, and without sudo not at all.
echo 1000 > "$scratch/uid"
run "" run
grep -q "^sudo apt-get install" "$calls" || fail "not root: apt-get not run through sudo"
mkdir "$scratch/nosudo"
for tool in apt-get dpkg dpkg-query id; do ln -s "$apt/$tool" "$scratch/nosudo/$tool"; done
rm -f "$calls"
status=0
PATH="$scratch/nosudo:/usr/bin:/bin" /bin/sh "$script" run >"$scratch/out" 2>&1 || status=$?
if [ "$status" -eq 0 ] || ! grep -q "need root or sudo" "$scratch/out" ||
   grep -q "^apt-get" "$calls" 2>/dev/null; then
  cat "$scratch/out"
  fail "not root and no sudo: status $status"
fi
echo 0 > "$scratch/uid"

# An unknown purpose (the old --armhf too): a usage line, no call.
for purpose in everything --armhf; do
  run "" "$purpose"
  if [ "$status" -ne 2 ] || ! grep -q "^usage:" "$scratch/out" || [ -e "$calls" ]; then
    cat "$scratch/out"
    fail "install-deps $purpose: status $status"
  fi
done
echo "install-deps asks for each purpose's packages"

# No apt: stand-ins that record any call, none of which may happen.
for tool in apt-get dpkg-query; do
  mkdir "$scratch/only-$tool"
  ln -s "$apt/$tool" "$scratch/only-$tool/$tool"
done
mkdir "$scratch/none"
rm -f "$calls"
for path in none only-apt-get only-dpkg-query; do
  for purpose in run test portable armhf; do
    status=0
    env PATH="$scratch/$path" /bin/sh "$script" "$purpose" >"$scratch/$purpose" 2>&1 || status=$?
    [ "$status" -ne 0 ] || fail "$path: install-deps $purpose succeeded"
    grep -q -F "DEPS=true" "$scratch/$purpose" || fail "$path, $purpose: no word of DEPS=true"
    # The needs are the indented lines.
    grep '^  ' "$scratch/$purpose" | sort > "$scratch/$purpose.needs"
  done
  [ -s "$scratch/run.needs" ] || fail "$path: run names no need"
  for wider in test portable; do
    [ -z "$(comm -23 "$scratch/run.needs" "$scratch/$wider.needs")" ] ||
      fail "$path: run names needs that $wider does not"
  done
  cmp -s "$scratch/run.needs" "$scratch/test.needs" && fail "$path: test names no more needs than run"
  [ ! -e "$calls" ] || fail "$path: install-deps called a stand-in"
done
cat "$scratch/test"
echo "install-deps names the needs where apt is missing"
