#!/usr/bin/env bash
# The correction command's backup of a 65,536-record player file (each copy hashed as it is
# made and flushed, the folders' entries made durable, changes.txt, the note and the manifest
# beside the copies, the folder published by its rename) as a ratio to what a careful player
# does by hand: cp of the same files, sync of the copies and sha256sum of them into a
# manifest. Medians of several interleaved runs. Target: at most 1.2. Prints one line.
#
# Environment: QRV_SOURCE (default: this checkout), QRV_BENCH_BUILD (default build/bench),
# RUNS (default 15).
set -euo pipefail
. "$(dirname "$0")/common.sh"
runs=${RUNS:-15}
bench_build backup_bench
helper="$build/bench/backup_bench"
# The page cache of a scratch folder on the disk the tests use, not a memory file system,
# so that the flushes of both sides reach a disk.
work=$(mktemp -d "${TMPDIR:-/var/tmp}/qrv-backup-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

db="$work/db"
mkdir -p "$db"
"$helper" make "$db" 65536
files=("$db/qrvplyr.dat" "$db/qrvplyr.idx")
sync
cat "${files[@]}" >/dev/null  # both sides read from the page cache

time_backup() {
  local t0 t1 made
  t0=${EPOCHREALTIME/./}
  made=$("$helper" backup "$db")
  t1=${EPOCHREALTIME/./}
  echo $((t1 - t0)) >>"$work/backup"
  rm -rf "$made"
}
time_cp() {
  local t0 t1
  mkdir "$work/cp"
  t0=${EPOCHREALTIME/./}
  cp "${files[@]}" "$work/cp/"
  sync "$work/cp/qrvplyr.dat" "$work/cp/qrvplyr.idx"
  (cd "$work/cp" && sha256sum qrvplyr.dat qrvplyr.idx >SHA256SUMS && sync SHA256SUMS)
  t1=${EPOCHREALTIME/./}
  echo $((t1 - t0)) >>"$work/cp.times"
  rm -rf "$work/cp"
}

: >"$work/backup" >"$work/cp.times"
time_backup  # a first run of each, untimed, settles the disk's and the cache's state
time_cp
: >"$work/backup" >"$work/cp.times"
for ((i = 0; i < runs; ++i)); do
  # Each side goes first in every other run, so that neither always follows the other's
  # removal of its copies.
  if ((i % 2 == 0)); then time_backup; time_cp; else time_cp; time_backup; fi
done
backup=$(median <"$work/backup")
copy=$(median <"$work/cp.times")
awk -v b="$backup" -v c="$copy" 'BEGIN { printf "ratio backup: %.2f (target <= 1.2)\n", b / c }'
