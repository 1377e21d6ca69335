#!/usr/bin/env bash
# The Windows program's own GBK code, run under wine, against every GBK pair as glibc's iconv on
# this machine reads it: the reading that the program's files meet on Linux.
#   gbk_pairs_test.sh WINE GBK_PAIRS_EXE TABLE
set -euo pipefail
wine=$1 exe=$2 table=$3
got=$(mktemp)
trap 'rm -f "$got"' EXIT
"$wine" "$exe" | tr -d '\r' >"$got"
if ! cmp -s "$table" "$got"; then
  echo "pairs that differ (- iconv, + the program):" >&2
  diff "$table" "$got" | head -40 >&2
  exit 1
fi
echo "$(wc -l <"$got") pairs agree"
