#!/usr/bin/env bash
# The Windows program on an MSYS2 terminal's pipes: the text in the locale's form with CR LF, the
# hold text included, a typed word read in that form, and nothing typed left unread after the key.
# In the UTF-8 locale also: pipes that Cygwin names, the runtime's "-nat" and "-cyg" pipes, a pty
# number with a 9, names that are no terminal's; LC_ALL empty, or C (UTF-8 too); COMSPEC empty; type-ahead sent with
# the line; the key's bytes in pieces, 30 and 80 ms apart, or 50 ms after the hold text; a paste that
# keeps coming for 2 s after the key; stdout in a file (the hold text on stderr); stdout and stderr
# in a file, or on another pty (no hold); a file named as a terminal's pipe; the key as soon as the
# program's lines show; 学 alone, whose GBK bytes are also UTF-8.
#   msys_pty_test.sh WINE MSYS_PTY EXE LOCALE WORK
set -euo pipefail
wine=$1 msys_pty=$2 exe=$3 locale=$4 work=$5
mkdir -p "$work"
case $locale in
*UTF-8) encoding=UTF-8 ;;
*GBK) encoding=GBK ;;
esac
# The typed line, in the locale's encoding: 85 and a word that is no number. Its file is named in
# ASCII, by the word's bytes: with no locale set, wine would mangle a Chinese name.
typed_line() { # word
  local file
  file=$work/$locale.$(printf '%s' "$1" | od -An -tx1 | tr -d ' \n').line
  printf '85 %s\n' "$1" | iconv -f UTF-8 -t "$encoding" >"$file"
  echo "$file"
}
winpath() { "$(dirname "$wine")/winepath" -w "$1" 2>/dev/null; }
hex() { od -An -tx1 | tr -d ' \n'; }

failures=0
# The key goes once WAIT's text has been written.
check() { # mode, encoding of the output, hold text shown (yes/no/file/stderr), bytes left unread,
  # [word typed]
  local mode=$1 out_encoding=$2 holds=$3 unread=$4 word=${5:-八十学} wait text got want line
  wait=$work/$locale.$1.wait text=$work/$locale.$1.text
  line=$(typed_line "$word")
  printf '输入该学生的四门功课成绩:\r\n第2门功课成绩不是整数:%s\r\n' "$word" >"$text"
  if [ "$holds" = stderr ]; then
    # The prompt went to the file; the error and the hold text to the terminal.
    printf '第2门功课成绩不是整数:%s\r\n' "$word" >"$text"
    holds=yes
  fi
  if [ "$holds" = yes ]; then
    printf '请按任意键继续. . .' | iconv -f UTF-8 -t "$out_encoding" >"$wait"
    printf '请按任意键继续. . .\r\n' >>"$text"
  elif [ "$holds" = file ]; then
    : >"$wait"
  else
    printf '第2门功课成绩不是整数:%s\r\n' "$word" | iconv -f UTF-8 -t "$out_encoding" >"$wait"
  fi
  got=$("$wine" "$msys_pty" "$(winpath "$exe")" "$locale" "$(winpath "$line")" \
    "$(winpath "$wait")" $mode </dev/null) || true
  want=$(printf 'status 1\nunread %s\nout %s' "$unread" "$(iconv -f UTF-8 -t "$out_encoding" <"$text" | hex)")
  if [ "$got" != "$want" ]; then
    echo "$locale ${mode:-plain}: differs" >&2
    echo "expected:" >&2
    echo "$want" >&2
    echo "actual:" >&2
    echo "$got" >&2
    failures=$((failures + 1))
  fi
}

check "" "$encoding" yes 0
check nat "$encoding" yes 0
# The output reaches no one on the terminal: no hold; the file has GBK, and nothing typed is left.
check to_file GBK file 0
# With stdout in a file the hold text goes to stderr, on the terminal.
check stdout_file "$encoding" stderr 0
# The output shows on another terminal, to someone else: no hold, and nothing typed is left.
check other_pty "$encoding" file 0
# A key typed as soon as the program's lines show is the key, not type-ahead to drop.
check key_after_results "$encoding" yes 0
# 学 alone is D1 A7 in GBK, which is also UTF-8's form of U+0467: the locale decides, not a guess.
check "" "$encoding" yes 0 学
if [ "$encoding" = UTF-8 ]; then
  for mode in cygwin cygwin_nat cyg hex9f pty19 lc_all_empty lc_all_c comspec_empty type_ahead pieces \
    pieces_80ms key_at_50ms drip; do
    check $mode UTF-8 yes 0
  done
  # Bytes that keep coming end the drop a minute after the key; what comes after is typing.
  "$wine" "$msys_pty" "$(winpath "$exe")" "$locale" "$(winpath "$(typed_line 八十学)")" \
    "$(winpath "$work/$locale..wait")" drip_past_cap </dev/null >"$work/$locale.cap.report" ||
    { echo "$locale drip_past_cap: failed" >&2; failures=$((failures + 1)); }
  # A file named as a terminal's pipe is still a file: GBK, and no hold.
  check named_file GBK file 0
  # Not a terminal's pipe: GBK, no hold text, and the pause takes one byte of the key's 13.
  for mode in not_pty natx no_pty; do
    check $mode GBK no 12
  done
fi
[ $failures -eq 0 ]
