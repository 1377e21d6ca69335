#!/usr/bin/env bash
# The Windows program on an MSYS2 terminal's pipes: the text in the locale's form with CR LF, a
# typed word read in that form, and nothing typed left unread after the key.
#   msys_pty_test.sh WINE MSYS_PTY EXE LOCALE PAUSE_TEXT WORK
set -euo pipefail
wine=$1 msys_pty=$2 exe=$3 locale=$4 pause_text=$5 work=$6
mkdir -p "$work"
case $locale in
*UTF-8) encoding=UTF-8 ;;
*GBK) encoding=GBK ;;
esac
line=$work/$locale.line
printf '85 八十\n' | iconv -f UTF-8 -t "$encoding" >"$line"

winpath() { "$(dirname "$wine")/winepath" -w "$1" 2>/dev/null; }
got=$("$wine" "$msys_pty" "$(winpath "$exe")" "$locale" "$(winpath "$line")" \
  "$(winpath "$pause_text")" </dev/null)
want_out=$( (printf '输入该学生的四门功课成绩:\r\n第2门功课成绩不是整数:八十\r\n' |
  iconv -f UTF-8 -t "$encoding"; cat "$pause_text") | od -An -tx1 | tr -d ' \n')
want=$(printf 'status 1\nunread 0\nout %s' "$want_out")
if [ "$got" != "$want" ]; then
  echo "$locale: differs" >&2
  echo "expected:" >&2
  echo "$want" >&2
  echo "actual:" >&2
  echo "$got" >&2
  exit 1
fi
echo "$got"
