#!/usr/bin/env bash
# Install and uninstall from one build folder as root and as a plain user, as the README says:
# each install root keeps its own lists, another user's install is not for us to uninstall, and an
# uninstall that cannot remove a file names it, fails and keeps the lists.
# Runs as root, which makes a throwaway user; skipped (77) otherwise.
#   check_install.sh SOURCE
set -euo pipefail
src=$1
if [ "$(id -u)" != 0 ] || ! command -v useradd >/dev/null || ! command -v runuser >/dev/null; then
  echo "skipped: needs root, useradd and runuser, to act as a plain user too"
  exit 77
fi

tmp=$(mktemp -d)
chmod 755 "$tmp"
user=srtest$$
useradd --home-dir "$tmp/home" --create-home --shell /bin/sh "$user"
cleanup() {
  userdel "$user" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# The user's own copy of the source and build folder, as after a clone.
mkdir "$tmp/src"
tar -C "$src" --exclude=./build --exclude=./.git -cf - . | tar -C "$tmp/src" -xf -
# Writable for its user, also when the tree it came from is read-only, as on Debian's builders.
chown -R "$user" "$tmp/src"
chmod -R u+w "$tmp/src"
as_user() { runuser -u "$user" -- env HOME="$tmp/home" "$@"; }
build=$tmp/src/build/release
as_user cmake -S "$tmp/src" -B "$build" -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
as_user cmake --build "$build" -j"$(nproc)" >/dev/null

root_prefix=$tmp/root/usr/local
user_prefix=$tmp/home/.local
installed="bin/score_report share/man/man1/score_report.1.gz share/doc/score-report/README.md
  share/doc/score-report/CONTRIBUTING.md"

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
lists() { ls "$build" | grep -cE '^installed-.*\.(files|dirs)$' || true; }
has_files() { # prefix
  local f
  for f in $installed; do [ -e "$1/$f" ] || return 1; done
}

step() { # who (root/user), what (install/uninstall), prefix, expect (ok/fails)
  local who=$1 what=$2 prefix=$3 expect=$4 run=() status=0
  [ "$who" = user ] && run=(as_user)
  if [ "$what" = install ]; then
    "${run[@]}" cmake --install "$build" --prefix "$prefix" >"$tmp/out" 2>&1 || status=$?
  else
    "${run[@]}" cmake -DPREFIX="$prefix" -P "$build/uninstall.cmake" >"$tmp/out" 2>&1 || status=$?
  fi
  echo "--- $who $what $prefix: status $status"
  [ "$expect" = ok ] || sed 's/^/    /' "$tmp/out"
  if { [ "$expect" = ok ] && [ $status != 0 ]; } || { [ "$expect" = fails ] && [ $status = 0 ]; }; then
    fail "$who $what $prefix: status $status, expected $expect"
    cat "$tmp/out" >&2
  fi
}

step root install "$root_prefix" ok
step user install "$user_prefix" ok
has_files "$root_prefix" || fail "root's install is incomplete"
has_files "$user_prefix" || fail "the user's install is incomplete"
[ "$(lists)" = 4 ] || fail "not two lists for each of the two installs: $(ls "$build" | grep installed-)"

step user uninstall "$root_prefix" fails
# CMake wraps its messages: the words are looked for across lines.
tr -s ' \n' ' ' <"$tmp/out" | grep -q "is another user's: uninstall it as that user" ||
  fail "the refused uninstall does not say why"
has_files "$root_prefix" || fail "root's files went, though the uninstall failed"
[ "$(lists)" = 4 ] || fail "the failed uninstall threw its list away"

# A file that cannot be removed from one's own prefix: named, and the lists kept for another try.
chown root "$user_prefix/bin"
step user uninstall "$user_prefix" fails
grep -A3 "cannot remove" "$tmp/out" | grep -q "$user_prefix/bin" ||
  fail "the failed uninstall does not name the file it could not remove"
[ "$(lists)" = 4 ] || fail "the failed uninstall threw its list away"
chown "$user" "$user_prefix/bin"

# The build's own prefix has no install from here: the others are named, each with its command.
as_user cmake --build "$build" --target uninstall >"$tmp/out" 2>&1 &&
  fail "the uninstall target found an install to the build's prefix"
grep -q "$user_prefix: cmake -D PREFIX=$user_prefix -P $build/uninstall.cmake" "$tmp/out" ||
  fail "the uninstall target does not name the install to $user_prefix: $(cat "$tmp/out")"

step root uninstall "$root_prefix" ok
[ ! -e "$tmp/root" ] || fail "root's prefix is not empty: $(find "$tmp/root")"
step user uninstall "$user_prefix" ok
[ ! -e "$user_prefix" ] || fail "the user's prefix is not empty: $(find "$user_prefix")"
[ -z "$(ls "$build" | grep installed-)" ] || fail "lists left behind: $(ls "$build" | grep installed-)"

# Relative roots are taken from the current folder, as CMake's own install takes them: a DESTDIR,
# then a prefix, each installed and uninstalled whole. A hang is a failure here, not a wait.
work=$tmp/home/work
as_user mkdir -p "$work"
relative() { # what, install's arguments, uninstall's arguments, where it goes
  local what=$1 root=$work/$4
  # shellcheck disable=SC2086
  (cd "$work" && as_user timeout 60 env $2) >"$tmp/out" 2>&1 ||
    fail "install to a relative $what: $(cat "$tmp/out")"
  has_files "$root" || fail "install to a relative $what: not in $root"
  # shellcheck disable=SC2086
  (cd "$work" && as_user env $3) >"$tmp/out" 2>&1 ||
    fail "uninstall of a relative $what: $(cat "$tmp/out")"
  [ -z "$(ls -A "$work")" ] || fail "uninstall of a relative $what left: $(find "$work")"
}
relative DESTDIR "DESTDIR=stage cmake --install $build" \
  "DESTDIR=stage cmake -P $build/uninstall.cmake" stage/usr/local
relative prefix "cmake --install $build --prefix relprefix" \
  "cmake -DPREFIX=relprefix -P $build/uninstall.cmake" relprefix

# An install that fails part way, here on the manual page that a build of the program alone
# lacks, still leaves a list that uninstalls what it did put in place.
partial=$tmp/src/build/partial
partial_prefix=$tmp/home/partial
as_user cmake -S "$tmp/src" -B "$partial" -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
as_user cmake --build "$partial" --target score_report >/dev/null
as_user cmake --install "$partial" --prefix "$partial_prefix" >"$tmp/out" 2>&1 &&
  fail "the install without the manual page succeeded"
[ -e "$partial_prefix/bin/score_report" ] || fail "the partial install put no program in place"
as_user cmake -DPREFIX="$partial_prefix" -P "$partial/uninstall.cmake" >"$tmp/out" 2>&1 ||
  fail "the partial install could not be uninstalled: $(cat "$tmp/out")"
[ ! -e "$partial_prefix" ] || fail "the partial install left: $(find "$partial_prefix")"

[ $failures -eq 0 ]
