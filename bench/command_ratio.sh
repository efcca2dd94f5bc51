#!/usr/bin/env bash
# The correction command over 1,000, 8,000 and 65,536 records, as a ratio to two sequential
# reads of the same data file (medians of several runs); the smaller sizes show whether the
# cost grows linearly. The command includes the backup of the player files, a copy of the
# whole file made durable before the first change, which two reads of the file do not make:
# backup_ratio.sh times that copy against cp and sync (target at most 1.2), and the passes
# alone are timed against two plain walks by overhead_ratio.sh (target at most 1.1).
#
# Environment: QRV_SOURCE (default: this checkout), QRV_BENCH_BUILD (default build/bench),
# RUNS (default 9), RECORDS (the sizes, default "1000 8000 65536").
set -euo pipefail
. "$(dirname "$0")/common.sh"
runs=${RUNS:-9}
bench_build command_bench
sha256_way
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for records in ${RECORDS:-1000 8000 65536}; do
  mkdir -p "$work/$records"
  "$build/bench/command_bench" make "$work/$records" "$records"
  printf '%6d records: ' "$records"
  "$build/bench/command_bench" time "$work/$records" "$runs"
done
