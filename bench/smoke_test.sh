#!/usr/bin/env bash
# Runs every bench/*_ratio.sh once, quickly (one run, small player files), so that a script
# that no longer runs to its end is noticed: fails when a script fails or prints no ratio
# line. It never judges a ratio; the timings belong to the benchmarks themselves.
#   smoke_test.sh BUILD   BUILD: a configured build tree whose benchmark helpers it builds
#                         if need be and runs as they are (the ctest test bench_smoke hands
#                         the native build); every script reports on one line
set -uo pipefail
if [ $# -ne 1 ] || [ ! -e "$1/CMakeCache.txt" ]; then
  echo "usage: smoke_test.sh BUILD (a configured build tree)" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
export QRV_BENCH_BUILD=$1
# Few runs of small files: each script's work in a second or two, also on two cores.
export RUNS=1 PROCESSES=1 RECORDS=2000

failures=0
for script in "$here"/*_ratio.sh; do
  name=bench/${script##*/}
  output=$(bash "$script" 2>&1)
  status=$?
  # A ratio line: "ratio" and then a figure, as every script prints one (also the lines of
  # command_ratio.sh and listing_ratio.sh, which end in "ratio 1.02").
  if [ "$status" -ne 0 ]; then
    echo "FAIL $name: exit status $status; its output:"
    failures=$((failures + 1))
  elif ! grep -Eq '(^|[ ;])ratio[^0-9]*[0-9]+\.[0-9]+' <<<"$output"; then
    echo "FAIL $name: no ratio line; its output:"
    failures=$((failures + 1))
  else
    echo "ok   $name"
    continue
  fi
  sed 's/^/  /' <<<"$output"
done
[ "$failures" -eq 0 ] || echo "smoke_test.sh: $failures of the benchmark scripts failed"
exit $((failures > 0))
