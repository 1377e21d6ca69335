#!/usr/bin/env bash
# Checks the Debian package and the Windows zip without installing anything: their fields and
# file lists, lintian, and the packaged programs on the main case, byte for byte; and the
# dependency of a cross build's package, where one was made.
#   bash tests/check_packages.sh   (after the package and win32-package workflows, and s390x's)
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(sed -n 's/^project(score_report VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=build/package/score-report_${version}_amd64.deb
zip=build/win32/score_report-${version}-win32.zip
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

echo "== SHA256SUMS"
(cd build/package && sha256sum -c SHA256SUMS) || fail "build/package/SHA256SUMS"
(cd build/win32 && sha256sum -c SHA256SUMS) || fail "build/win32/SHA256SUMS"
grep -qF "  $(basename "$deb")" build/package/SHA256SUMS || fail "SHA256SUMS lacks the .deb"
grep -qF "  $(basename "$zip")" build/win32/SHA256SUMS || fail "SHA256SUMS lacks the zip"

echo "== $deb"
dpkg-deb -f "$deb"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = score-report ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version), not $version"
[ "$(field Section)" = utils ] || fail "Section is $(field Section)"
[ "$(field Architecture)" = amd64 ] || fail "Architecture is $(field Architecture)"
[[ "$(field Depends)" == libc6\ \(\>=* ]] || fail "Depends is $(field Depends)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ "$(field Description | wc -l)" -ge 2 ] || fail "no long description"
# A cross build against unpacked packages depends on the libc6 that it found there.
for cross in build/s390x/score-report_*_s390x.deb; do
  [ -e "$cross" ] || continue
  [[ "$(dpkg-deb -f "$cross" Depends)" == libc6\ \(\>=* ]] ||
    fail "$cross: Depends is $(dpkg-deb -f "$cross" Depends)"
done

dpkg-deb -c "$deb" | awk '{ print $1, $6 }' >"$work/files"
cat >"$work/want" <<LIST
drwxr-xr-x ./
drwxr-xr-x ./usr/
drwxr-xr-x ./usr/bin/
-rwxr-xr-x ./usr/bin/score_report
drwxr-xr-x ./usr/share/
drwxr-xr-x ./usr/share/doc/
drwxr-xr-x ./usr/share/doc/score-report/
-rw-r--r-- ./usr/share/doc/score-report/CONTRIBUTING.md
-rw-r--r-- ./usr/share/doc/score-report/README.md
-rw-r--r-- ./usr/share/doc/score-report/changelog.gz
-rw-r--r-- ./usr/share/doc/score-report/copyright
drwxr-xr-x ./usr/share/man/
drwxr-xr-x ./usr/share/man/man1/
-rw-r--r-- ./usr/share/man/man1/score_report.1.gz
LIST
diff -u "$work/want" "$work/files" || fail "file list of the package differs"

echo "== lintian"
lintian --fail-on none "$deb" 2>&1 | tee "$work/lintian" || true
# The maintainer's address is a placeholder until whoever publishes the package sets it.
if grep -E '^E: ' "$work/lintian" | grep -vE 'mail-address|maintainer-address'; then
  fail "lintian found errors"
fi

dpkg -x "$deb" "$work/deb"
program=$work/deb/usr/bin/score_report
file -b "$program" | grep -q 'stripped$' && ! file -b "$program" | grep -q 'not stripped' ||
  fail "the packaged program is not stripped"
for gz in usr/share/man/man1/score_report.1.gz usr/share/doc/score-report/changelog.gz; do
  gzip -t "$work/deb/$gz" || fail "$gz is not gzip"
done
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$work/deb/usr/share/man/man1/score_report.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page has warnings: $warnings"
# With no locale, as a container starts, every Chinese text still says what it means.
LC_ALL=C MANWIDTH=80 man -l "$work/deb/usr/share/man/man1/score_report.1.gz" 2>/dev/null |
  col -bx | tr -s ' \n' ' ' >"$work/man_c"
for english in "enter this student's four course scores" "the lowest score is" \
  "the highest score is" "press any key to continue" "is not a whole number" "is out of range" \
  "course scores were entered; 4 are needed" "the input cannot be read" \
  "the results cannot be written"; do
  grep -qF "$english" "$work/man_c" || fail "the manual page at LC_ALL=C lacks: $english"
done
cmake -DPROGRAM="$program" -DCASES=tests/cases -DNAME=main_path -DWORK="$work/cases" \
  -P tests/run_case.cmake || fail "the packaged program on the main case"
cmp "$program" build/package/score_report || fail "the packaged program is not the tested one"

echo "== $zip"
# In the order of their names, as stored, whatever order the file system listed them in.
unzip -Z1 "$zip" >"$work/zip_files"
printf '%s\n' "score_report-$version-win32/LICENSE.txt" "score_report-$version-win32/README.txt" \
  "score_report-$version-win32/score_report.exe" >"$work/zip_want"
diff -u "$work/zip_want" "$work/zip_files" || fail "file list of the zip differs"
unzip -q "$zip" -d "$work/zip"
exe=$work/zip/score_report-$version-win32/score_report.exe
cmp "$exe" build/win32/score_report.exe || fail "the zipped exe is not the tested one"
readme=$work/zip/score_report-$version-win32/README.txt
[ "$(head -c 3 "$readme" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "README.txt has no byte order mark"
[ "$(grep -c $'\r$' "$readme")" = "$(wc -l <"$readme")" ] || fail "README.txt has a line without CR LF"
iconv -f UTF-8 -t UTF-16 "$readme" >/dev/null || fail "README.txt is not UTF-8"
cmake -DEXE="$exe" -DOBJDUMP="$(command -v i686-w64-mingw32-objdump)" \
  -DWINDRES="$(command -v i686-w64-mingw32-windres)" -DVERSION="$version" \
  -P tests/check_exe.cmake >/dev/null || fail "the zipped exe is not the checked console program"

export WINEPREFIX=$work/wine/prefix HOME=$work/wine/home WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
wine=$(command -v wine)
cmake -DACTION=start -DWINE="$wine" -P tests/wine_server.cmake
cmake -DPROGRAM="$exe" -DEMULATOR="$wine" -DWINDOWS=ON \
  -DCASES=tests/cases -DNAME=main_path -DWORK="$work/cases" -P tests/run_case.cmake ||
  fail "the zipped exe on the main case under wine"
cmake -DACTION=stop -P tests/wine_server.cmake

if [ $failures -gt 0 ]; then
  echo "$failures package checks failed" >&2
  exit 1
fi
echo "packages: all checks passed"
