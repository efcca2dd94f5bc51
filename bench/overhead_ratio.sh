#!/usr/bin/env bash
# What the utility adds to a database library: both correction passes (counting, then
# applying, 72 records corrected) over 65,536 records served by an in-memory database library,
# as a ratio to two plain first/next walks through the same library without FindCorrection.
# Each helper process (overhead_bench) times RUNS interleaved runs of both and gives their
# medians, so that making the records in memory is not timed; the ratio is the median over
# PROCESSES such processes, since where a process's stack and records land in memory moves
# its copies' speed more than runs inside it differ. Prints one line; target at most 1.1.
#
# Environment: QRV_SOURCE (default: this checkout), QRV_BENCH_BUILD (default build/bench),
# RUNS (default 21), PROCESSES (default 7), RECORDS (default 65536).
set -euo pipefail
. "$(dirname "$0")/common.sh"
runs=${RUNS:-21}
processes=${PROCESSES:-7}
records=${RECORDS:-65536}
bench_build overhead_bench
sha256_way  # the passes hash nothing; the line says which machine the figures come from
# On one core where taskset is there (the last one this shell may use), so that the runs do
# not move between cores and their caches.
pin=()
if command -v taskset >/dev/null; then
  pin=(taskset -c "$(awk '/^Cpus_allowed_list/ { n = split($2, r, /[-,]/); print r[n] }' /proc/self/status)")
fi
ratios=()
for ((i = 0; i < processes; ++i)); do
  medians=$("${pin[@]}" "$build/bench/overhead_bench" "$records" "$runs")  # "PASSES_MS WALKS_MS"
  ratios+=("$(awk '{ print $1 / $2 }' <<<"$medians")")
done
printf '%s\n' "${ratios[@]}" | sort -n |
  awk '{ v[NR] = $1 } END { printf "ratio overhead: %.2f (target <= 1.1)\n", v[int((NR + 1) / 2)] }'
