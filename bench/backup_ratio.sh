#!/usr/bin/env bash
# The correction command's backup of a 65,536-record player file (each copy hashed as it is
# made and flushed, the folders' entries made durable, changes.txt, the note and the manifest
# beside the copies, the folder published by its rename) as a ratio to what a careful player
# does by hand: cp of the same files, sync of the copies and sha256sum of them into a
# manifest; and as a ratio to the copy alone, cp and sync without any hash, which shows what
# the hash and the backup's own files cost. Medians of several interleaved runs. Targets: at
# most 1.2 against the player's steps on every machine; at most 1.5 against the copy alone
# where the processor has the SHA instructions (the first line says which way SHA-256 took).
# Also the backup's peak resident memory at 2,000 records (a file larger than the copy's 1 MB
# piece) and at the full size, which must not grow with the file: the copy goes through one
# piece of a fixed size.
# Ends with the line "ratio backup: X (target <= 1.2)".
#
# Environment: QRV_SOURCE (default: this checkout), QRV_BENCH_BUILD (default build/bench),
# RUNS (default 15), RECORDS (default 65536).
set -euo pipefail
. "$(dirname "$0")/common.sh"
runs=${RUNS:-15}
records=${RECORDS:-65536}
bench_build backup_bench
helper="$build/bench/backup_bench"
sha256_way
# The page cache of a scratch folder on the disk the tests use, not a memory file system,
# so that the flushes of all sides reach a disk.
work=$(mktemp -d "${TMPDIR:-/var/tmp}/qrv-backup-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

db="$work/db"
small="$work/small"
mkdir -p "$db" "$small"
"$helper" make "$db" "$records"
"$helper" make "$small" 2000
files=("$db/qrvplyr.dat" "$db/qrvplyr.idx")
sync
cat "${files[@]}" >/dev/null  # every side reads from the page cache

time_backup() {
  local t0 t1 made
  t0=${EPOCHREALTIME/./}
  made=$("$helper" backup "$db")
  t1=${EPOCHREALTIME/./}
  echo $((t1 - t0)) >>"$work/backup.times"
  rm -rf "$made"
}
time_by_hand() {
  local t0 t1
  mkdir "$work/cp"
  t0=${EPOCHREALTIME/./}
  cp "${files[@]}" "$work/cp/"
  sync "$work/cp/qrvplyr.dat" "$work/cp/qrvplyr.idx"
  (cd "$work/cp" && sha256sum qrvplyr.dat qrvplyr.idx >SHA256SUMS && sync SHA256SUMS)
  t1=${EPOCHREALTIME/./}
  echo $((t1 - t0)) >>"$work/hand.times"
  rm -rf "$work/cp"
}
time_copy() {
  local t0 t1
  mkdir "$work/cp"
  t0=${EPOCHREALTIME/./}
  cp "${files[@]}" "$work/cp/"
  sync "$work/cp/qrvplyr.dat" "$work/cp/qrvplyr.idx"
  t1=${EPOCHREALTIME/./}
  echo $((t1 - t0)) >>"$work/copy.times"
  rm -rf "$work/cp"
}

time_backup  # a first run of each, untimed, settles the disk's and the cache's state
time_by_hand
time_copy
: >"$work/backup.times" >"$work/hand.times" >"$work/copy.times"
for ((i = 0; i < runs; ++i)); do
  # Each side goes first in turn, so that none always follows another's removal of its
  # copies.
  case $((i % 3)) in
    0) time_backup; time_by_hand; time_copy ;;
    1) time_by_hand; time_copy; time_backup ;;
    2) time_copy; time_backup; time_by_hand ;;
  esac
done
backup=$(median <"$work/backup.times")
hand=$(median <"$work/hand.times")
copy=$(median <"$work/copy.times")

# The peak memory of a backup of each size, and where one backup's time goes (the backups
# are removed again).
peak() {
  local said kb made
  said=$("$helper" backup "$1" peak)
  read -r kb made <<<"$said"
  rm -rf "$made"
  echo "$kb"
}
peak_small=$(peak "$small")
peak_large=$(peak "$db")
calls=$("$helper" backup "$db" calls)
read -r reads writes syncs all made <<<"$calls"
rm -rf "$made"

awk -v b="$backup" -v h="$hand" -v c="$copy" -v n="$runs" -v r="$(thousands "$records")" \
  -v s="$peak_small" -v l="$peak_large" -v fr="$reads" -v fw="$writes" -v fs="$syncs" \
  -v fa="$all" 'BEGIN {
  printf "backup of %s records: %.1f ms; cp and sync: %.1f ms; cp, sync and sha256sum: %.1f ms (medians of %d runs)\n", r, b / 1e3, c / 1e3, h / 1e3, n
  printf "one backup, call by call: reads %.1f ms, writes %.1f ms, syncs %.1f ms, hashing and the rest %.1f ms, one after another\n", fr, fw, fs, fa - fr - fw - fs
  printf "peak memory of the backup: %d KB at 2,000 records, %d KB at %s records, %d KB more (target < 1024)\n", s, l, r, l - s
  printf "ratio backup/copy: %.2f (target <= 1.5)\n", b / c
  printf "ratio backup: %.2f (target <= 1.2)\n", b / h
}'
