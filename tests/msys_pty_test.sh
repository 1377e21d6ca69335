#!/usr/bin/env bash
# The Windows program on an MSYS2 terminal's pipes: the text in the locale's form with CR LF, a
# typed word read in that form, and nothing typed left unread after the key.
#   msys_pty_test.sh WINE MSYS_PTY EXE LOCALE WORK
set -euo pipefail
wine=$1 msys_pty=$2 exe=$3 locale=$4 work=$5
mkdir -p "$work"
case $locale in
*UTF-8) encoding=UTF-8 ;;
*GBK) encoding=GBK ;;
esac
line=$work/$locale.line
printf '85 八十\n' | iconv -f UTF-8 -t "$encoding" >"$line"
# The hold's text, ours, in the same form: the key goes once it has been shown.
hold=$work/$locale.hold
printf '请按任意键继续. . .' | iconv -f UTF-8 -t "$encoding" >"$hold"

winpath() { "$(dirname "$wine")/winepath" -w "$1" 2>/dev/null; }
got=$("$wine" "$msys_pty" "$(winpath "$exe")" "$locale" "$(winpath "$line")" \
  "$(winpath "$hold")" </dev/null)
want_out=$(printf '输入该学生的四门功课成绩:\r\n第2门功课成绩不是整数:八十\r\n请按任意键继续. . .\r\n' |
  iconv -f UTF-8 -t "$encoding" | od -An -tx1 | tr -d ' \n')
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
