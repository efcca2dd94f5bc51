#!/usr/bin/env bash
# qrvdb restore of a backup of a 65,536-record player file (the whole backup checked against
# its manifest, the files it replaces kept as a backup of their own, the copies hashed as they
# are made and flushed, the commit note, the renames, every folder entry made durable) as a
# ratio to what a careful player does by hand: sha256sum -c of the backup, then cp of its
# files over the player files and sync; and to the same steps when they also keep what they
# replace (cp, sync and sha256sum of the player files into a folder first), as the restore
# does. Medians of several interleaved runs. Prints one line.
#
# Environment: QRV_SOURCE (default: this checkout), QRV_BENCH_BUILD (default build/bench),
# RUNS (default 15).
set -euo pipefail
. "$(dirname "$0")/common.sh"
runs=${RUNS:-15}
bench_build backup_bench
helper="$build/bench/backup_bench"
work=$(mktemp -d "${TMPDIR:-/var/tmp}/qrv-restore-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

db="$work/db"
mkdir -p "$db"
"$helper" make "$db" 65536
backup=$("$helper" backup "$db")
name=${backup##*/}
sync
cat "$db"/qrvplyr.* "$backup"/qrvplyr.* >/dev/null  # both sides read from the page cache

time_restore() {
  local t0 t1
  t0=${EPOCHREALTIME/./}
  "$helper" restore "$db" "$name" >/dev/null
  t1=${EPOCHREALTIME/./}
  echo $((t1 - t0)) >>"$work/restore.times"
  # The backups of what each restore replaced go, so that every run finds the same folder.
  find "$db" -mindepth 1 -maxdepth 1 -type d -name 'zt2019fix-backup-*' ! -name "$name" \
    -exec rm -rf {} +
}
time_by_hand() {
  local t0 t1
  t0=${EPOCHREALTIME/./}
  (cd "$backup" && sha256sum --quiet -c SHA256SUMS)
  cp "$backup/qrvplyr.dat" "$backup/qrvplyr.idx" "$db/"
  sync "$db/qrvplyr.dat" "$db/qrvplyr.idx"
  t1=${EPOCHREALTIME/./}
  echo $((t1 - t0)) >>"$work/hand.times"
}
time_by_hand_keeping() {
  local t0 t1
  t0=${EPOCHREALTIME/./}
  (cd "$backup" && sha256sum --quiet -c SHA256SUMS)
  mkdir "$work/kept"
  cp "$db/qrvplyr.dat" "$db/qrvplyr.idx" "$work/kept/"
  (cd "$work/kept" && sha256sum qrvplyr.dat qrvplyr.idx >SHA256SUMS)
  sync "$work/kept/qrvplyr.dat" "$work/kept/qrvplyr.idx" "$work/kept/SHA256SUMS"
  cp "$backup/qrvplyr.dat" "$backup/qrvplyr.idx" "$db/"
  sync "$db/qrvplyr.dat" "$db/qrvplyr.idx"
  t1=${EPOCHREALTIME/./}
  echo $((t1 - t0)) >>"$work/keeping.times"
  rm -rf "$work/kept"
}

time_restore  # a first run of each, untimed, settles the disk's and the cache's state
time_by_hand
time_by_hand_keeping
: >"$work/restore.times" >"$work/hand.times" >"$work/keeping.times"
for ((i = 0; i < runs; ++i)); do
  if ((i % 2 == 0)); then
    time_restore; time_by_hand; time_by_hand_keeping
  else
    time_by_hand_keeping; time_by_hand; time_restore
  fi
done
restore=$(median <"$work/restore.times")
hand=$(median <"$work/hand.times")
keeping=$(median <"$work/keeping.times")
awk -v r="$restore" -v h="$hand" -v k="$keeping" 'BEGIN {
  printf "ratio restore: %.2f (sha256sum -c, cp and sync); %.2f (the same, keeping what it replaces)\n", r / h, r / k
}'
