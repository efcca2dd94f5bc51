#!/usr/bin/env bash
# A full walk of a 65,536-record player file through the engine's database library (open
# read-only, first, next to the end, close) as a ratio to a sequential read of its data file
# (cat to /dev/null), medians of several interleaved runs; and the walk's peak resident
# memory at 1,000 and 65,536 records. Targets: ratio at most 1.5; peak memory under 8 MB
# more at 65,536 records than at 1,000.
#
# Environment: QRV_SOURCE (default: this checkout), QRV_BENCH_BUILD (default build/bench),
# RUNS (default 31).
set -euo pipefail
. "$(dirname "$0")/common.sh"
runs=${RUNS:-31}
bench_build isam_walk_bench
helper="$build/bench/isam_walk_bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for records in 1000 65536; do
  "$helper" make "$work/p$records" "$records"
done

data="$work/p65536.dat"
cat "$data" >/dev/null  # both runs read from the page cache
"$helper" walk "$work/p65536" >/dev/null
: >"$work/walk" >"$work/cat"
for ((i = 0; i < runs; ++i)); do
  # EPOCHREALTIME (microseconds) costs no process of its own, unlike date.
  t0=${EPOCHREALTIME/./}; "$helper" walk "$work/p65536" >/dev/null; t1=${EPOCHREALTIME/./}
  cat "$data" >/dev/null; t2=${EPOCHREALTIME/./}
  echo $((t1 - t0)) >>"$work/walk"
  echo $((t2 - t1)) >>"$work/cat"
done
walk=$(median <"$work/walk")
read_all=$(median <"$work/cat")

peak() { "$helper" walk "$1" | awk '{ print $2 }'; }
peak_small=$(peak "$work/p1000")
peak_large=$(peak "$work/p65536")

awk -v w="$walk" -v c="$read_all" -v s="$peak_small" -v l="$peak_large" -v n="$runs" 'BEGIN {
  printf "walk of 65,536 records: %.2f ms, cat of its .dat: %.2f ms (medians of %d runs)\n", w / 1e3, c / 1e3, n
  printf "ratio walk/cat: %.2f (target <= 1.5)\n", w / c
  printf "peak memory of the walk: %d KB at 1,000 records, %d KB at 65,536 records, %d KB more (target < 8192)\n", s, l, l - s
}'
