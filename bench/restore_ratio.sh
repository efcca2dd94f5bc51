#!/usr/bin/env bash
# qrvdb restore of a backup of a 65,536-record player file (the whole backup checked against
# its manifest, the files it replaces kept as a backup of their own, the copies hashed as they
# are made and flushed, the commit note, the renames, every folder entry made durable) as a
# ratio to what a careful player does by hand: sha256sum -c of the backup, then cp of its
# files over the player files and sync; to the same steps when they also keep what they
# replace (cp, sync and sha256sum of the player files into a folder first), as the restore
# does; and to cp and sync alone of both sets of files, without any hash, which shows what the
# hashes and the restore's own files cost. Before each timed run the database holds the player
# files as the correction left them, made durable, so that every restore has them to replace.
# Medians of several interleaved runs. Targets: at most 1.2 against the keeping steps on every
# machine; at most 1.5 against the copies alone where the processor has the SHA instructions
# (the first line says which way SHA-256 took). Ends with the line
# "ratio restore: X (sha256sum -c, cp and sync); Y (the same, keeping what it replaces)".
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
work=$(mktemp -d "${TMPDIR:-/var/tmp}/qrv-restore-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

db="$work/db"
corrected="$work/corrected"
mkdir -p "$db" "$corrected"
"$helper" make "$db" "$records"
backup=$("$helper" backup "$db")
name=${backup##*/}
"$helper" correct "$db"
cp "$db/qrvplyr.dat" "$db/qrvplyr.idx" "$corrected/"
sync
cat "$corrected"/qrvplyr.* "$backup"/qrvplyr.* >/dev/null  # every side reads from the page cache

# The database as the correction left it, on the disk, before each timed run.
as_corrected() {
  cp "$corrected/qrvplyr.dat" "$corrected/qrvplyr.idx" "$db/"
  sync "$db/qrvplyr.dat" "$db/qrvplyr.idx"
}
time_restore() {
  local t0 t1
  as_corrected
  t0=${EPOCHREALTIME/./}
  "$helper" restore "$db" "$name"  # fails, saying why, unless it put the backup back
  t1=${EPOCHREALTIME/./}
  echo $((t1 - t0)) >>"$work/restore.times"
  # The backups of what each restore replaced go, so that every run finds the same folder.
  find "$db" -mindepth 1 -maxdepth 1 -type d -name 'zt2019fix-backup-*' ! -name "$name" \
    -exec rm -rf {} +
}
time_by_hand() {
  local t0 t1
  as_corrected
  t0=${EPOCHREALTIME/./}
  (cd "$backup" && sha256sum --quiet -c SHA256SUMS)
  cp "$backup/qrvplyr.dat" "$backup/qrvplyr.idx" "$db/"
  sync "$db/qrvplyr.dat" "$db/qrvplyr.idx"
  t1=${EPOCHREALTIME/./}
  echo $((t1 - t0)) >>"$work/hand.times"
}
time_by_hand_keeping() {
  local t0 t1
  as_corrected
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
# The copies alone: what the restore keeps and what it puts back, cp and sync, no hash.
time_copies() {
  local t0 t1
  as_corrected
  t0=${EPOCHREALTIME/./}
  mkdir "$work/kept"
  cp "$db/qrvplyr.dat" "$db/qrvplyr.idx" "$work/kept/"
  sync "$work/kept/qrvplyr.dat" "$work/kept/qrvplyr.idx"
  cp "$backup/qrvplyr.dat" "$backup/qrvplyr.idx" "$db/"
  sync "$db/qrvplyr.dat" "$db/qrvplyr.idx"
  t1=${EPOCHREALTIME/./}
  echo $((t1 - t0)) >>"$work/copies.times"
  rm -rf "$work/kept"
}

time_restore  # a first run of each, untimed, settles the disk's and the cache's state
time_by_hand
time_by_hand_keeping
time_copies
: >"$work/restore.times" >"$work/hand.times" >"$work/keeping.times" >"$work/copies.times"
for ((i = 0; i < runs; ++i)); do
  if ((i % 2 == 0)); then
    time_restore; time_by_hand; time_by_hand_keeping; time_copies
  else
    time_copies; time_by_hand_keeping; time_by_hand; time_restore
  fi
done
# Where one restore's time goes.
as_corrected
calls=$("$helper" restore "$db" "$name" calls)
read -r reads writes syncs all <<<"$calls"
restore=$(median <"$work/restore.times")
hand=$(median <"$work/hand.times")
keeping=$(median <"$work/keeping.times")
copies=$(median <"$work/copies.times")
awk -v r="$restore" -v h="$hand" -v k="$keeping" -v c="$copies" -v n="$runs" \
  -v m="$(thousands "$records")" -v fr="$reads" -v fw="$writes" -v fs="$syncs" \
  -v fa="$all" 'BEGIN {
  printf "restore of %s records: %.1f ms; cp and sync of both sets: %.1f ms; sha256sum -c, cp and sync: %.1f ms; the same, keeping: %.1f ms (medians of %d runs)\n", m, r / 1e3, c / 1e3, h / 1e3, k / 1e3, n
  printf "one restore, call by call: reads %.1f ms, writes %.1f ms, syncs %.1f ms, hashing and the rest %.1f ms, one after another\n", fr, fw, fs, fa - fr - fw - fs
  printf "ratio restore/copy: %.2f (target <= 1.5)\n", r / c
  printf "ratio restore: %.2f (sha256sum -c, cp and sync); %.2f (the same, keeping what it replaces)\n", r / h, r / k
}'
