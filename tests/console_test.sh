#!/usr/bin/env bash
# Runs the Windows program in wine on a pseudo-terminal (tmux), which wine makes a console, and
# checks what the screen shows, as a user would see it.
#   console_test.sh WINE EXE LOCALE WORK PLANTED_CMD CONSOLE_PROBE MSYS_PTY FRONT_END
# LOCALE is the Unix locale that wine runs under; it picks the console's code page. PLANTED_CMD is
# a cmd.exe of our own that must never run in place of the system's. CONSOLE_PROBE types into the
# console and reads its screen back. MSYS_PTY runs the program on an MSYS2 terminal's pipes.
# FRONT_END starts it detached from the console.
set -euo pipefail
wine=$1 exe=$2 locale=$3 work=$4 planted=$5 probe=$6 msys_pty=$7 front_end=$8
mkdir -p "$work"

env_for_locale=(LC_ALL= LC_CTYPE= "LANG=$locale")
if ! locale -a 2>/dev/null | grep -qix "$(echo "$locale" | sed 's/UTF-8$/utf8/I')"; then
  # Not installed here: build it in the work folder (Debian's locales package has the sources).
  name=${locale%%.*}
  if [ ! -d "$work/locale/$locale" ]; then
    mkdir -p "$work/locale"
    localedef -i "$name" -f UTF-8 "$work/locale/$locale" ||
      { echo "cannot build the locale $locale (apt-get install locales)" >&2; exit 1; }
  fi
  env_for_locale+=("LOCPATH=$work/locale")
fi

socket=score_report_console_$$
# The panes' commands run in SHELL, else in the user's login shell, which may be nologin.
tmux_() { SHELL=/bin/sh tmux -L "$socket" -f /dev/null "$@"; }
trap 'tmux_ kill-server 2>/dev/null || true' EXIT

# A session of its own for each run: wine with the given arguments in the locale, then its exit
# status.
start_session() { # name, wine's arguments (a shell word list)
  session=$1
  tmux_ new-session -d -s "$session" -x 120 -y 30 \
    "env ${env_for_locale[*]} '$wine' $2; echo \"[exit \$?]\"; sleep 600"
}

# Only a hang takes this long.
patience=60

session=
screen() { tmux_ capture-pane -p -t "$session"; }

# The one wait: until COMMAND succeeds, or else WHAT is reported with the screen and the test ends.
wait_until() { # what, command...
  local what=$1 deadline=$((SECONDS + patience))
  shift
  until "$@"; do
    if [ $SECONDS -ge $deadline ]; then
      echo "$what" >&2
      screen >&2
      exit 1
    fi
    sleep 0.1
  done
}

shows() { screen | grep -qF -- "$1"; }
wait_for() { wait_until "never shown: $1" shows "$1"; } # text

# wine takes the terminal into its own mode when the program first reads; keys typed before
# that would pass the line discipline.
reading() { stty -F "$1" -a | grep -qw -- -icanon; }
wait_until_reading() {
  local tty
  tty=$(tmux_ display -p -t "$session" '#{pane_tty}')
  wait_until "the program never read its input" reading "$tty"
  # wine leaves the terminal's signal keys on: without this, Ctrl+Z would stop wine itself.
  stty -F "$tty" susp undef
}

# Types lines, each ended by Enter; "^Z" in them is Ctrl+Z.
type_lines() { # lines...
  local line part
  for line in "$@"; do
    while [[ $line == *'^Z'* ]]; do
      part=${line%%'^Z'*}
      [ -z "$part" ] || tmux_ send-keys -t "$session" -l "$part"
      tmux_ send-keys -t "$session" C-z
      line=${line#*'^Z'}
    done
    [ -z "$line" ] || tmux_ send-keys -t "$session" -l "$line"
    tmux_ send-keys -t "$session" Enter
  done
}

lines() { screen | sed '/^$/d'; }

failures=0
fail() { # what went wrong
  echo "$1" >&2
  failures=$((failures + 1))
}

expect_lines() { # what, then the expected first lines of the screen
  local what=$1
  shift
  local want got
  want=$(printf '%s\n' "$@")
  got=$(lines | head -n $#)
  if [ "$want" != "$got" ]; then
    fail "$what: the screen differs"
    echo "expected:" >&2
    echo "$want" | od -c >&2
    echo "actual:" >&2
    echo "$got" | od -c >&2
  fi
}

prompt='输入该学生的四门功课成绩:'

run() { # name, typed lines (one per line), expected lines after the echo, exit status
  local name=$1 status=$4 typed
  IFS=$'\n' read -r -d '' -a typed <<<"$2" || true
  # A session for each run; ending one early could take wine's own processes with it.
  start_session $name "'$exe'"
  wait_for "$prompt"
  wait_until_reading
  expect_lines "$name: before any input" "$prompt"
  type_lines "${typed[@]}"
  local results
  IFS=$'\n' read -r -d '' -a results <<<"$3" || true
  wait_for "${results[-1]}"
  # What follows the program's lines is pause's own text.
  local shown=$((1 + ${#typed[@]} + ${#results[@]} + 1)) deadline=$((SECONDS + patience))
  until [ "$(lines | wc -l)" -ge $shown ] || [ $SECONDS -ge $deadline ]; do sleep 0.1; done
  local pause_line
  pause_line=$(lines | sed -n "${shown}p")
  expect_lines "$name: at the hold" "$prompt" "${typed[@]}" "${results[@]}"
  if screen | grep -qF '[exit'; then
    fail "$name: ended without waiting for a key"
  fi
  echo "--- $name, $locale: the screen at the hold"
  lines
  tmux_ send-keys -t "$session" x
  wait_for "[exit $status]"
  case $pause_line in
  "" | *"[exit"*)
    fail "$name: no pause text after the program's lines"
    ;;
  esac
}

run main_path '85 92 78 60' $'最低分为60\n最高分为92' 0
run not_integer '85 abc' '第2门功课成绩不是整数:abc' 1
# Ctrl+Z ends the input, mid-line as at a line's start.
run ctrl_z_mid_line '85 9^Z2 3 4' '只输入了2门功课成绩,需要4门' 1
run ctrl_z_line_start $'85 9\n^Z' '只输入了2门功课成绩,需要4门' 1
if [ "$locale" = zh_CN.UTF-8 ]; then
  # Typed in the console's code page, 936 here, and shown as typed.
  run typed_chinese '85 八十五分' '第2门功课成绩不是整数:八十五分' 1
fi

winpath() { env "${env_for_locale[@]}" "$(dirname "$wine")/winepath" -w "$1" 2>/dev/null; }

# The file holds exactly one line: the text (UTF-8 here) in GBK, with CR LF.
expect_gbk_file() { # name, file, text
  local want_hex got_hex
  want_hex=$(printf '%s\r\n' "$3" | iconv -f UTF-8 -t GBK | od -An -tx1 | tr -d ' \n')
  got_hex=$(od -An -tx1 <"$2" | tr -d ' \n')
  if [ "$want_hex" != "$got_hex" ]; then
    fail "$1: the file differs"
    echo "expected: $want_hex" >&2
    echo "actual:   $got_hex" >&2
  fi
}

# A word typed at code page CP with stderr to a file: the file gets the word as GBK.
run_to_file() { # name, code page, typed line, expected file text (UTF-8), exit status
  local name=$1 cp=$2 typed=$3 want=$4 status=$5 err=$work/$locale.$1.err
  rm -f "$err"
  start_session $name "cmd /c 'chcp $cp >nul & $(winpath "$exe") 2>$(winpath "$err")'"
  wait_for "$prompt"
  wait_until_reading
  tmux_ send-keys -t "$session" -l "$typed"
  tmux_ send-keys -t "$session" Enter
  local deadline=$((SECONDS + patience))
  until [ -s "$err" ] || [ $SECONDS -ge $deadline ]; do sleep 0.1; done
  sleep 0.5
  echo "--- $name, $locale, code page $cp: the screen at the hold"
  lines
  tmux_ send-keys -t "$session" x
  wait_for "[exit $status]"
  expect_gbk_file "$name" "$err" "$want"
}

# A GBK file on stdin with the console on stdout and stderr: the word shows as typed.
run_from_file() { # name, input bytes (printf format), expected error line, exit status
  local name=$1 in=$work/$locale.$1.in
  printf "$2" >"$in"
  start_session $name "'$exe' <'$in'"
  wait_for "[exit $4]"
  echo "--- $name, $locale: the screen"
  lines
  expect_lines "$name" "$prompt" "$3"
}

run_to_file typed_utf8_to_file 65001 '85 八十五分' '第2门功课成绩不是整数:八十五分' 1
run_to_file typed_437_to_file 437 '85 café' '第2门功课成绩不是整数:café' 1
# The console hands over characters, not the code page's best fit of them.
run_to_file typed_932_to_file 932 '85 café' '第2门功课成绩不是整数:café' 1
run_to_file typed_chinese_at_437 437 '85 八十五分' '第2门功课成绩不是整数:八十五分' 1
run_from_file gbk_file_to_console '85 \xb0\xcb\xca\xae\n' '第2门功课成绩不是整数:八十' 1


never_shown() { # name, text, what it would mean
  if screen | grep -qF -- "$2"; then
    fail "$1: $3"
  fi
}

# The program run from an interactive cmd, as a user starts it there.
in_cmd() { # name, commands for cmd before the program's, [redirections after it]
  start_session $1 "cmd"
  wait_for '>'
  tmux_ send-keys -t "$session" -l "$2$(winpath "$exe")${3:-}"
  tmux_ send-keys -t "$session" Enter
  wait_for "$prompt"
  wait_until_reading
}

# cmd's prompt is back: the program has ended.
at_prompt() { [[ "$(lines | tail -n 1)" == *'>' ]]; }
wait_for_prompt() { wait_until "$session: cmd's prompt never came back" at_prompt; }

# Whatever reached cmd has run once a command typed after it has: the wait before a check that
# something was never shown. `set /a 6*7` shows 42, which its own echo does not.
answered() { lines | grep -qx 42; }
settled() {
  wait_for_prompt
  tmux_ send-keys -t "$session" -l 'set /a 6*7'
  tmux_ send-keys -t "$session" Enter
  wait_until "$session: cmd never answered" answered
}

# The rest of a paste, before the pause and after its key, never reaches cmd.
in_cmd paste_at_pause 'cls & '
tmux_ send-keys -t "$session" -l $'85 92 78 60\recho PWNED\r'
wait_for '最高分为92'
# The pause waits: nothing but a key ends it.
sleep 1
never_shown paste_at_pause '[exit' "cmd ended"
tmux_ send-keys -t "$session" -l $'xecho PWNED\r'
settled
echo "--- paste_at_pause, $locale: the screen after the key"
lines
never_shown paste_at_pause PWNED "cmd ran what was pasted"

# A line typed half a second after the key is typing for cmd: the drop ends a tenth of a second
# after the last byte.
in_cmd line_after_the_drop 'cls & '
type_lines '85 92 78 60'
wait_for '请按任意键继续. . .'
tmux_ send-keys -t "$session" x
sleep 0.5
tmux_ send-keys -t "$session" -l 'set /a 6*7'
tmux_ send-keys -t "$session" Enter
wait_until "line_after_the_drop: the line never reached cmd" answered

# `< CON` gives a read-only handle, on which the pause would read a whole line: one key ends the
# hold, and what is typed with it never reaches cmd.
in_cmd stdin_con 'cls & ' ' <CON'
type_lines '85 92 78 60'
wait_for '请按任意键继续. . .'
tmux_ send-keys -t "$session" -l 'xecho PWNED'
tmux_ send-keys -t "$session" Enter
settled
echo "--- stdin_con, $locale: the screen after the key"
lines
never_shown stdin_con PWNED "what followed the key reached cmd"

# With COMSPEC unset, a cmd.exe in the current folder is not the one that pauses.
plant=$work/plant
mkdir -p "$plant"
cp "$planted" "$plant/cmd.exe"
in_cmd planted_cmd "cls & cd /d $(winpath "$plant") & set COMSPEC=& "
type_lines '85 92 78 60'
wait_for '最高分为92'
# The pause still waits: no cmd prompt yet.
sleep 1
echo "--- planted_cmd, $locale: the screen at the hold"
lines
if [ "$(lines | tail -n 1)" = '最高分为92' ] || [[ "$(lines | tail -n 1)" == *'>' ]]; then
  fail "planted_cmd: no pause after the program's lines"
fi
tmux_ send-keys -t "$session" x
settled
never_shown planted_cmd PLANTED "the planted cmd.exe ran"

# A COMSPEC that names a full path is what runs, with /d so that no AutoRun command does, on any
# drive letter in either case; in the system folder, with the key's console for its input and NUL
# for its output, never a handle of the program's own.
# On Z:, wine's drive for /, named so: winpath would name the a: below once it exists.
planted_path="Z:$(echo "$plant/cmd.exe" | tr / '\\')"
drive_case=0
# a: is mapped to the planted folder in wine's own way, as a user maps a drive.
ln -sfn "$plant" "$WINEPREFIX/dosdevices/a:"
# Also in capitals, as a .com program, and as a \\?\ path.
cp "$planted" "$plant/cmd.com"
for comspec in "$planted_path" "$(echo "${planted_path:0:1}" | tr A-Z a-z)${planted_path:1}" \
  'a:\cmd.exe' "${planted_path%cmd.exe}CMD.EXE" "${planted_path%.exe}.com" "\\\\?\\$planted_path"; do
  drive_case=$((drive_case + 1))
  in_cmd "comspec_planted_$drive_case" "cls & set COMSPEC=$comspec& "
  type_lines '85 92 78 60'
  wait_for PLANTED
  wait_for_prompt
  # Its report follows the hold text on that line.
  if ! lines | sed 's/^.*PLANTED/PLANTED/' | grep -A2 '^PLANTED' | diff - <(printf '%s\n' 'PLANTED cmd.exe /d /c pause >nul' \
    'dir C:\windows\system32' 'handles console char char') >&2; then
    fail "COMSPEC=$comspec: not run as cmd.exe /d /c pause >nul in the system folder on NUL"
    lines >&2
  fi
done

# A COMSPEC that is relative, names no file or names no program is not used: nothing is searched
# for, and the system's cmd.exe pauses. A batch file would be run by a cmd.exe searched for.
# The batch file's own output would go to NUL: it runs the planted cmd.exe, which writes to the screen.
# Nor is a program without the .exe or .com suffix, a name that ends in exe without its dot, a
# path relative to a drive's current folder, or one from the current drive's root.
printf '@"%s" batch\r\n' "$(winpath "$plant/cmd.exe")" >"$plant/comspec.bat"
cp "$planted" "$plant/cmd.bin"
cp "$planted" "$plant/cmdexe"
for comspec in cmd.exe 'C:\nonexistent\cmd.exe' 'C:\windows\win.ini' '\\server\share\cmd.exe' \
  "$(winpath "$plant/comspec.bat")" "${planted_path%.exe}.bin" "${planted_path%.exe}exe" \
  'Z:cmd.exe' "${planted_path#Z:}"; do
  in_cmd "comspec_$(echo "$comspec" | tr -c 'a-z\n' _)" \
    "cls & cd /d $(winpath "$plant") & set COMSPEC=$comspec& "
  type_lines '85 92 78 60'
  wait_for '请按任意键继续. . .'
  # The system's pause waits.
  sleep 1
  echo "--- COMSPEC=$comspec, $locale: the screen at the hold"
  lines
  if [ "$(lines | tail -n 1)" != '请按任意键继续. . .' ]; then
    fail "COMSPEC=$comspec: no pause after the program's lines"
  fi
  tmux_ send-keys -t "$session" x
  settled
  never_shown "COMSPEC=$comspec" PLANTED "the planted cmd.exe ran"
done

# A command for cmd in a session of its own: `cmd /c 'COMMANDS'`, then the exit status.
cmd_c() { # name, commands
  start_session $1 "cmd /c '$2'"
}

results_gbk=$work/results.gbk
printf '%s\r\n' "$prompt" '最低分为60' '最高分为92' | iconv -f UTF-8 -t GBK >"$results_gbk"
expect_results_file() { # name, file
  if ! cmp -s "$results_gbk" "$2"; then
    fail "$1: the file is not the program's lines alone"
    od -c "$2" >&2
  fi
}

# Input and output redirected: the file holds the program's GBK lines, whatever the code page.
in=$work/scores.txt
printf '85 92 78 60\r\n' >"$in"
for cp in 65001 437 936; do
  out=$work/$locale.redirected_$cp.txt
  rm -f "$out"
  cmd_c "redirected_$cp" "chcp $cp >nul & $(winpath "$exe") <$(winpath "$in") >$(winpath "$out")"
  wait_for '[exit 0]'
  expect_results_file "redirected_$cp" "$out"
done

# Output to a file, input from the console: the hold text is on the screen, not in the file;
# with stderr in a file too, still on the console's own screen.
for errors in "" to_file; do
  name=to_file${errors:+_errors_$errors}
  out=$work/$locale.$name.txt
  err=$work/$locale.$name.err
  rm -f "$out" "$err"
  cmd_c "$name" "$(winpath "$exe") >$(winpath "$out")${errors:+ 2>$(winpath "$err")}"
  wait_until_reading
  type_lines '85 92 78 60'
  wait_for '请按任意键继续. . .'
  echo "--- $name, $locale: the screen at the hold"
  lines
  never_shown "$name" '[exit' "ended without waiting for a key"
  tmux_ send-keys -t "$session" x
  wait_for '[exit 0]'
  expect_results_file "$name" "$out"
  if [ -n "$errors" ] && [ -s "$err" ]; then
    fail "$name: the hold text went into the error file"
  fi
done

# Console reads fail on CONOUT$: that is input that cannot be read, not an end after 0 scores.
cmd_c stdin_conout "$(winpath "$exe") <CONOUT\$"
wait_for '请按任意键继续. . .'
echo "--- stdin_conout, $locale: the screen at the hold"
lines
if ! screen | grep -qF '无法读取输入'; then
  fail "stdin_conout: no read error shown"
fi
tmux_ send-keys -t "$session" x
wait_for '[exit 1]'

# `> CON` opens the console write-only: it still gets characters, not GBK bytes at code page 437.
cmd_c to_con "chcp 437 >nul & $(winpath "$exe") >CON"
wait_for "$prompt"
wait_until_reading
type_lines '85 92 78 60'
wait_for '请按任意键继续. . .'
echo "--- to_con, $locale: the screen at the hold"
lines
# wine's cmd says first that a CON redirection is an invalid function; the program's lines follow.
want=$(printf '%s\n' "$prompt" '85 92 78 60' '最低分为60' '最高分为92' '请按任意键继续. . .')
if [ "$(lines | tail -n 5)" != "$want" ]; then
  fail "to_con: the screen differs"
fi
tmux_ send-keys -t "$session" x
wait_for '[exit 0]'

# The console's own cells, as UTF-16 units: typed at the console, or read from a file.
err_row='7b2c 0032 95e8 529f 8bfe 6210 7ee9 4e0d 662f 6574 6570 003a' # 第2门功课成绩不是整数:
probe_screen() { # name, expected first line of the report (or ""), expected row, probe arguments
  local name=$1 first=$2 row=$3 report=$work/$locale.$1.probe
  shift 3
  rm -f "$report"
  cmd_c "$name" "$(winpath "$probe") $(winpath "$exe") $* >$(winpath "$report")"
  wait_for '[exit'
  if [ -n "$first" ] && [ "$(head -n 1 "$report" | tr -d '\r')" != "$first" ]; then
    fail "$name: the pause: $(head -n 1 "$report")"
  fi
  if ! tr -d '\r' <"$report" | sed 's/ $//' | grep -qxF -- "$row"; then
    fail "$name: no screen row $row"
    cat "$report" >&2
  fi
}
typed() { printf '%s' "38 35 20 $* 20 31 20 32 20 33"; } # 85 WORD 1 2 3
probe_screen lone_high_surrogate held "$err_row 003f" "$(typed d83d)"
probe_screen pair_ending_dfff held "$err_row d800 dfff" "$(typed d800 dfff)"
probe_screen emoji held "$err_row d83d de00" "$(typed d83d de00)"
# The first and the last character past U+FFFF, typed: themselves, not four '?'.
probe_screen u10000_typed held "$err_row d800 dc00" "$(typed d800 dc00)"
probe_screen u10ffff_typed held "$err_row dbff dfff" "$(typed dbff dfff)"
# A pair that one console read cuts in two is still one character: its high half is the 256th.
probe_screen split_pair held "$err_row 0061 d83d de00" "38 35 $(printf '20 %.0s' $(seq 252))61 d83d de00"
# Lines longer than one console read, of 311, 511 and 611 characters with the scores first, the
# last also with the console's echo off: read to their end, so the pause still waits for a key.
for rest in 150 250 300 "300 --no-echo"; do
  set -- $rest
  probe_screen "long_line_$1${2:+_no_echo}" held '6700 9ad8 5206 4e3a 0039 0032' ${2:-} \
    "38 35 20 39 32 20 37 38 20 36 30 $(printf '20 79 %.0s' $(seq "$1"))"
done
from_file() { # name, input bytes (printf format), expected row
  printf "$2" >"$work/$1.in"
  probe_screen "$1" "" "$3" --stdin "$(winpath "$work/$1.in")"
}
from_file u1f601_from_file '85 \xf0\x9f\x98\x81 1 2\n' "$err_row d83d de01"
from_file u10000_from_file '85 \xf0\x90\x80\x80 1 2\n' "$err_row d800 dc00"
# GB18030's four bytes for U+00A5 are one character, never U+FFFD. Wine 8 has no code page
# 54936, so here it is one '?'; Windows shows the character.
from_file gb18030_from_file '85 \x81\x30\x84\x36 1 2\n' "$err_row 003f"
from_file cut_from_file "85 $(printf 'a%.0s' $(seq 40)) 1 2\n" \
  "$err_row $(printf '0061 %.0s' $(seq 32))002e 002e 002e"

# An MSYS2 terminal on stdin, and stdout the hidden console behind it: nobody would see the hold
# text there, so there is none, and the program ends by itself with nothing typed left; the error
# file gets the GBK line.
printf '85 八十\n' >"$work/msys.line"
: >"$work/msys.wait"
report=$work/$locale.stdout_console.report
rm -f "$report"
cmd_c stdout_console "$(winpath "$msys_pty") $(winpath "$exe") zh_CN.UTF-8 $(winpath "$work/msys.line") $(winpath "$work/msys.wait") stdout_console >$(winpath "$report")"
wait_for '[exit'
want=$(printf 'status 1\nunread 0\nout %s' \
  "$(printf '第2门功课成绩不是整数:八十\r\n' | iconv -f UTF-8 -t GBK | od -An -tx1 | tr -d ' \n')")
if [ "$(tr -d '\r' <"$report")" != "$want" ]; then
  fail "stdout_console: the hold was not left out"
  cat "$report" >&2
fi

# Detached from the console whose input is its stdin, with pipes for its output: no text could ask
# for a key, so there is no pause, and it ends by itself.
report=$work/$locale.detached.report
rm -f "$report"
cmd_c detached "$(winpath "$front_end") detached $(winpath "$exe") >$(winpath "$report")"
wait_for '[exit'
if [ "$(tr -d '\r' <"$report")" != 'detached on console input: ended yes' ]; then
  fail "detached: did not end by itself"
  cat "$report" >&2
fi

if [ $failures -gt 0 ]; then
  exit 1
fi
