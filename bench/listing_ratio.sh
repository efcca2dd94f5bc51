#!/usr/bin/env bash
# The guided mode's first screen of qrvdb (every database the utility lists, each with its
# backups, read by their notes and lengths) in a game folder with 100 backups over three
# databases, as a ratio to the same listing checked whole (qrvdb backups --check of each
# database, which reads every byte). Medians of several interleaved runs. Prints one line; the
# first screen is meant to take less than 0.5 s.
#
# Environment: QRV_SOURCE (default: this checkout), QRV_BENCH_BUILD (default build/bench),
# RUNS (default 9).
set -euo pipefail
. "$(dirname "$0")/common.sh"
runs=${RUNS:-9}
bench_build qrvdb
qrvdb="$build/tools/qrvdb/qrvdb"
sha256_way  # qrvdb backups --check hashes every backup
work=$(mktemp -d "${TMPDIR:-/var/tmp}/qrv-listing-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$qrvdb" demo "$work/game" >/dev/null
cd "$work/game"
databases=(Databases/zt2019 Databases/League2020 Databases/Fantasy)
# Backups as the correction command takes them: copies, SHA256SUMS and backup.txt.
make_backup() { # DB SEQUENCE
  local db=$1 sequence=$2 name folder
  name=$(printf 'zt2019fix-backup-2024%02d%02d-%02d0000' $((sequence / 28 + 1)) \
    $((sequence % 28 + 1)) $((sequence % 24)))
  folder="$db/$name"
  mkdir "$folder"
  cp "$db"/qrvplyr.* "$folder"/
  (cd "$folder" && sha256sum qrvplyr.* >SHA256SUMS)
  {
    printf 'zt2019fix backup of a player database\r\n'
    printf 'Database folder: .\\%s\r\n' "${db//\//\\}"
    printf 'Database name: %s\r\nDatabase version: 11\r\n' "${db##*/}"
    printf 'Taken: 2024-01-01 00:00:00\r\nSequence: %d\r\n' "$sequence"
    printf 'Taken before: correcting the database\r\nPlayers changed: 1\r\n'
    for file in "$folder"/qrvplyr.*; do
      printf 'File: %s, %d bytes\r\n' "${file##*/}" "$(stat -c %s "$file")"
    done
  } >"$folder/backup.txt"
}
for n in $(seq 1 100); do make_backup "${databases[$((n % 3))]}" "$n"; done
sync

time_first_screen() {
  local t0 t1
  t0=${EPOCHREALTIME/./}
  printf '3\n\n' | QRVDB_GUIDED=1 "$qrvdb" >/dev/null
  t1=${EPOCHREALTIME/./}
  echo $((t1 - t0)) >>"$work/screen.times"
}
time_checked() {
  local t0 t1 db
  t0=${EPOCHREALTIME/./}
  for db in "${databases[@]}"; do "$qrvdb" backups --check "$db" >/dev/null; done
  t1=${EPOCHREALTIME/./}
  echo $((t1 - t0)) >>"$work/checked.times"
}
time_first_screen
time_checked # warm
: >"$work/screen.times"
: >"$work/checked.times"
for _ in $(seq "$runs"); do
  time_first_screen
  time_checked
done
screen=$(median <"$work/screen.times")
checked=$(median <"$work/checked.times")
awk -v s="$screen" -v c="$checked" 'BEGIN {
  printf "guided first screen, 100 backups over 3 databases: %.3f s (meant: under 0.5 s); " \
    "checked whole: %.3f s; ratio %.2f\n", s / 1e6, c / 1e6, s / c }'
