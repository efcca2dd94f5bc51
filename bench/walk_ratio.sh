#!/usr/bin/env bash
# A full walk of a 65,536-record player file through the engine's database library (open
# read-only, first, next to the end, close) as a ratio to a sequential read of its data file
# (cat to /dev/null), medians of several interleaved runs; and the walk's peak resident
# memory at 1,000 and 65,536 records. Targets: ratio at most 2.0; peak memory under 8 MB
# more at 65,536 records than at 1,000.
#
# Both sides read the same bytes from the page cache, but the walk also copies each record
# into the caller's buffer and checks its key and its checksum, work that cat does not do:
# the ratio is that work against the machine's memory bandwidth, so it moves between
# machines (1.3 to 1.5 on one, 1.85 on another) while the walk's code stays the same. The
# target bounds it on every machine it has run on. Ends with the peak memory line.
#
# Environment: QRV_SOURCE (default: this checkout), QRV_BENCH_BUILD (default build/bench),
# RUNS (default 31), RECORDS (default 65536).
set -euo pipefail
. "$(dirname "$0")/common.sh"
runs=${RUNS:-31}
large=${RECORDS:-65536}
bench_build isam_walk_bench
helper="$build/bench/isam_walk_bench"
sha256_way  # the walk hashes nothing; the line says which machine the figures come from
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for records in 1000 "$large"; do
  "$helper" make "$work/p$records" "$records"
done

data="$work/p$large.dat"
cat "$data" >/dev/null  # both runs read from the page cache
"$helper" walk "$work/p$large" >/dev/null
: >"$work/walk" >"$work/cat"
for ((i = 0; i < runs; ++i)); do
  # EPOCHREALTIME (microseconds) costs no process of its own, unlike date.
  t0=${EPOCHREALTIME/./}; "$helper" walk "$work/p$large" >/dev/null; t1=${EPOCHREALTIME/./}
  cat "$data" >/dev/null; t2=${EPOCHREALTIME/./}
  echo $((t1 - t0)) >>"$work/walk"
  echo $((t2 - t1)) >>"$work/cat"
done
walk=$(median <"$work/walk")
read_all=$(median <"$work/cat")

peak() { "$helper" walk "$1" | awk '{ print $2 }'; }
peak_small=$(peak "$work/p1000")
peak_large=$(peak "$work/p$large")

awk -v w="$walk" -v c="$read_all" -v s="$peak_small" -v l="$peak_large" -v n="$runs" \
  -v r="$(thousands "$large")" 'BEGIN {
  printf "walk of %s records: %.2f ms, cat of its .dat: %.2f ms (medians of %d runs)\n", r, w / 1e3, c / 1e3, n
  printf "ratio walk/cat: %.2f (target <= 2.0)\n", w / c
  printf "peak memory of the walk: %d KB at 1,000 records, %d KB at %s records, %d KB more (target < 8192)\n", s, l, r, l - s
}'
