# The utility killed while it copies the backup of a large database, as a crash or the task
# manager would end it: the half-made backup is never taken for one, the player files are
# untouched, qrvdb restore refuses with nothing changed and clears it away, and the next
# correction, and the restore of its backup, work.
suite_backup_kill() {
  demo_game bigkill
  local zt=$game/Databases/zt2019
  # 60,000 more players, clones of one of a database without zt2019 players (which no rule
  # matches) under local_ids of their own, so that the copy of the data file takes a while.
  export_records "$zt" "$work/zt.small"
  export_records "$game/Databases/Fantasy" "$work/fantasy.raw"
  python3 - "$work/zt.small" "$work/fantasy.raw" "$work/big.raw" <<'PY'
import sys
RECORD, KEY = 664, 4
zt, fantasy = (open(path, "rb").read() for path in sys.argv[1:3])
used = {int.from_bytes(zt[i + KEY:i + KEY + 2], "little", signed=True)
        for i in range(0, len(zt), RECORD)}
template = bytearray(fantasy[:RECORD])
out = bytearray()
for key in range(-32768, 32768):
    if key in used:
        continue
    template[KEY:KEY + 2] = key.to_bytes(2, "little", signed=True)
    out += template
    if len(out) == 60000 * RECORD:
        break
open(sys.argv[3], "wb").write(out)
PY
  qrvdb load "$zt/qrvplyr" "$work/big.raw" >/dev/null || fail bigkill "qrvdb load of the clones failed"
  export_records "$zt" "$work/zt.before"
  model zt2019 "$work/zt.before" "$work/zt.after" "matched 72 rules 72"
  keep_player_files "$zt" "$work/zt.files"

  drive bigkill <<EOF
start $game
next
click 1002
wait-partial $zt qrvplyr.dat 1048576
kill
EOF
  expect bigkill <<EOF
dialog zt2019 v11 patch
killed
EOF
  local partial
  partial=$(find "$zt" -mindepth 1 -maxdepth 1 -name 'zt2019fix-partial-*' -printf '%f\n')
  if [ -n "$partial" ] && [ -z "$(backups_of "$zt")" ]; then
    pass "bigkill (killed in the middle of the copy: $partial, no backup)"
  else
    fail bigkill "after the kill: partial '$partial', backups '$(backups_of "$zt")'"
  fi
  same_player_files bigkill "$work/zt.files" "$zt"

  # The half-made backup is none: restore finds no backup, changes nothing, and clears it.
  restore_refused bigkill_restore "$zt" "qrvdb: $zt: holds no backup (zt2019fix-backup-*)"
  same_player_files bigkill_restore "$work/zt.files" "$zt"
  if [ -z "$(find "$zt" -mindepth 1 -maxdepth 1 -name 'zt2019fix-*')" ]; then
    pass "bigkill_restore (the half-made backup cleared away)"
  else
    fail bigkill_restore "left: $(ls "$zt")"
  fi

  # The next correction backs up and corrects the whole database.
  correct_once bigcorrected
  expect bigcorrected <<EOF
dialog zt2019 v11 patch
message zt2019fix | $M_SUCCESS | OK
dialog zt2019 v11 patch
exit 0
EOF
  check_records bigcorrected "$zt" "$work/zt.after"
  local backup
  backup=$(backups_of "$zt")
  if [ "$(echo "$backup" | wc -w)" = 1 ] && (cd "$zt/$backup" && sha256sum --quiet -c SHA256SUMS); then
    pass "bigcorrected (one whole backup: $backup)"
  else
    fail bigcorrected "backups: $(echo $backup)"
  fi
  same_player_files bigcorrected "$work/zt.files" "$zt/$backup"

  # And its restore gives back the files as they were before the correction.
  qrvdb restore "$zt" >"$work/bigrestore.out" 2>&1 || fail bigrestore "$(cat "$work/bigrestore.out")"
  same_player_files bigrestore "$work/zt.files" "$zt"
}
