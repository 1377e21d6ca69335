#!/usr/bin/env bash
# Start-up cost, reading throughput and peak memory of score_report.
#   bash bench/run.sh           full run: 256 MiB inputs
#   bash bench/run.sh --quick   a fast pass with small inputs, to check that it still runs
# Needs: apt-get install hyperfine valgrind time g++ cmake
set -euo pipefail
cd "$(dirname "$0")/.."

mib=256
runs=10
if [ "${1:-}" = "--quick" ]; then
  mib=4
  runs=3
fi
for tool in hyperfine valgrind /usr/bin/time setarch c++ cmake; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing" >&2; exit 1; }
done

cmake --workflow --preset release >/dev/null
program=$PWD/build/release/score_report
work=$PWD/build/bench
mkdir -p "$work"
c++ -O2 -o "$work/scanf_baseline" bench/scanf_baseline.cpp

main_in=$work/main.in
space_in=$work/space.in
digits_in=$work/digits.in
printf '85 92 78 60\n' >"$main_in"
head -c $((mib << 20)) /dev/zero | tr '\0' ' ' >"$space_in"
printf '85 92 78 60\n' >>"$space_in"
# One long valid word: leading zeros, which the program reads whole.
head -c $((mib << 20)) /dev/zero | tr '\0' '0' >"$digits_in"
printf '7 1 2 3\n' >>"$digits_in"

instructions() { # command... ; reads $main_in
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" <"$main_in" 2>&1 >/dev/null |
    awk '/Collected/ { print $NF }'
}
mean_seconds() { # input command
  local csv=$work/hyperfine.csv
  # hyperfine subtracts the cost of the shell that does the redirection.
  hyperfine --runs "$runs" --warmup 2 --ignore-failure --export-csv "$csv" \
    "'$2' <'$1' >/dev/null" >/dev/null 2>&1
  awk -F, 'NR == 2 { print $2 }' "$csv"
}
peak_kib() { # input command; the largest of three runs
  # Address randomisation alone moves the figure by a few hundred KiB; turn it off.
  for _ in 1 2 3; do
    setarch -R /usr/bin/time -f '%M' "$2" <"$1" 2>&1 >/dev/null | tail -n 1
  done | sort -n | tail -n 1
}

echo "machine: $(nproc) cores, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)"
echo
echo "start-up, one whole run on the 12-byte input"
ours=$(instructions "$program")
true_count=$(instructions /bin/true)
printf '  instructions  score_report %s, /bin/true %s, ratio %.3f (target <= 1.10)\n' \
  "$ours" "$true_count" "$(echo "$ours $true_count" | awk '{ print $1 / $2 }')"
ours_s=$(mean_seconds "$main_in" "$program")
true_s=$(mean_seconds "$main_in" /bin/true)
printf '  wall time     score_report %.3f ms, /bin/true %.3f ms, ratio %.2f\n' \
  "$(echo "$ours_s" | awk '{ print $1 * 1000 }')" "$(echo "$true_s" | awk '{ print $1 * 1000 }')" \
  "$(echo "$ours_s $true_s" | awk '{ print $1 / $2 }')"

echo
echo "throughput on ${mib} MiB inputs (MB/s, mean of $runs runs)"
rate() { echo "$1 $(mean_seconds "$2" "$3")" | awk '{ printf "%.0f", $1 / $2 / 1e6 }'; }
bytes_space=$(stat -c %s "$space_in")
bytes_digits=$(stat -c %s "$digits_in")
printf '  white space then four scores  score_report %s, scanf("%%d") %s\n' \
  "$(rate "$bytes_space" "$space_in" "$program")" \
  "$(rate "$bytes_space" "$space_in" "$work/scanf_baseline")"
printf '  one word of leading zeros     score_report %s, scanf("%%d") %s\n' \
  "$(rate "$bytes_digits" "$digits_in" "$program")" \
  "$(rate "$bytes_digits" "$digits_in" "$work/scanf_baseline")"

echo
echo "peak resident memory (KiB)"
printf '  12-byte input            score_report %s\n' "$(peak_kib "$main_in" "$program")"
printf '  %3d MiB of white space   score_report %s, scanf("%%d") %s\n' "$mib" \
  "$(peak_kib "$space_in" "$program")" "$(peak_kib "$space_in" "$work/scanf_baseline")"
printf '  %3d MiB of leading zeros score_report %s, scanf("%%d") %s\n' "$mib" \
  "$(peak_kib "$digits_in" "$program")" "$(peak_kib "$digits_in" "$work/scanf_baseline")"
