# The e2e suite backup: the backup the correction command takes before it changes a record.
# Sourced by e2e.sh over e2e/common.sh.

suite_backup() {
  demo_game demo
  local zt=$game/Databases/zt2019 fantasy=$game/Databases/Fantasy
  export_records "$zt" "$work/zt.before"
  model zt2019 "$work/zt.before" "$work/zt.after" "matched 72 rules 72"
  keep_player_files "$zt" "$work/zt.files"
  # What the first correction is about to change, as qrvdb scan reports it.
  # The scan's report with its closing line: changes.txt carries the same.
  qrvdb scan --library=engine "$zt" | sed 's/$/\r/' >"$work/zt.scan" ||
    fail backups "qrvdb scan of $zt failed"
  local started
  started=$(date +%s)
  backup_first_run_and_rerun
  backup_player_file_held
  backup_read_only_player_file
}

# The first correction backs up, the rerun finds nothing to change, the database without
# zt2019 players has nothing to back up.
backup_first_run_and_rerun() {
  drive backups <<EOF
start $game
next
click 1002
next
ok
next
click 1002
next
ok
next
select 0
click 1002
next
ok
next
click 1
next
EOF
  expect backups <<EOF
dialog zt2019 v11 patch
message zt2019fix | $M_SUCCESS | OK
dialog zt2019 v11 patch
message zt2019fix | $M_SUCCESS | OK
dialog zt2019 v11 patch
message zt2019fix | $M_NO_MATCH | OK
dialog zt2019 v11 patch
exit 0
EOF
  check_records backups "$zt" "$work/zt.after"
  local backups
  backups=$(backups_of "$zt")
  if [ "$(echo "$backups" | wc -w)" -ne 1 ]; then
    fail backups "backups of zt2019 after two runs: $(echo $backups)"
  else
    pass "backups (one backup of zt2019 after two runs)"
    local backup=$zt/$backups
    same_player_files backups "$work/zt.files" "$backup"
    # changes.txt: a header on how to undo, a blank line, then the scan before.
    sed '1,/^\r$/d' "$backup/changes.txt" >"$work/changes.report"
    same_bytes backups "changes.txt ends in the scan before, in CR LF lines" "$work/zt.scan" \
      "$work/changes.report"
    if grep -q "^Database folder: .*Databases\\\\zt2019"$'\r'"\$" "$backup/changes.txt" &&
      grep -q "qrvdb restore \".*Databases\\\\zt2019\" $backups"$'\r'"\$" "$backup/changes.txt"; then
      pass "backups (changes.txt names its folder and how to undo)"
    else
      fail backups "changes.txt header: $(sed '/^\r$/q' "$backup/changes.txt")"
    fi
    # The manifest checks out with sha256sum, as a player checks it with certutil.
    if (cd "$backup" && sha256sum --quiet -c SHA256SUMS) >"$work/sums.out" 2>&1 &&
      [ "$(wc -l <"$backup/SHA256SUMS")" = 2 ]; then
      pass "backups (SHA256SUMS checks out)"
    else
      fail backups "SHA256SUMS: $(cat "$work/sums.out")"
    fi
    # Named for the local time it was taken at.
    local stamp when
    stamp=$(echo "$backups" | sed -E 's/^zt2019fix-backup-([0-9]{4})([0-9]{2})([0-9]{2})-([0-9]{2})([0-9]{2})([0-9]{2})$/\1-\2-\3 \4:\5:\6/')
    when=$(date -d "$stamp" +%s 2>/dev/null || echo 0)
    if [ "$when" -ge $((started - 2)) ] && [ "$when" -le $(($(date +%s) + 2)) ]; then
      pass "backups (named for the local time: $backups)"
    else
      fail backups "the name $backups is not the local time of the run"
    fi
  fi
  no_backup backups "$fantasy" "none of a database without matches"
}

# A player file that another program holds without sharing cannot be read for the copy: the
# command ends with the backup's message, before anything is written.
backup_player_file_held() {
  demo_game held
  zt=$game/Databases/zt2019
  printf 'kept open by another program' >"$zt/qrvplyr.bak"
  keep_player_files "$zt" "$work/held.files"
  drive held <<EOF
start $game
next
hold-file $zt/qrvplyr.bak none
click 1002
next
ok
next
release-file
click 1
next
EOF
  expect held <<EOF
dialog zt2019 v11 patch
message zt2019fix | $M_BACKUP_FAILED\nA player file is open in another program: .\Databases\zt2019\qrvplyr.bak | OK
dialog zt2019 v11 patch
exit 0
EOF
  same_player_files held "$work/held.files" "$zt"
  no_backup held "$zt" "no partial backup left"
}

# A read-only data file cannot be corrected: the command says what the applying pass would say
# of its open, before any backup, so that every try leaves none; the files stay as they were.
backup_read_only_player_file() {
  demo_game readonly
  zt=$game/Databases/zt2019
  keep_player_files "$zt" "$work/readonly.files"
  chmod a-w "$zt/qrvplyr.dat"
  correct_once readonly
  correct_once readonly_again
  chmod u+w "$zt/qrvplyr.dat"
  local run
  for run in readonly readonly_again; do
    expect "$run" <<EOF
dialog zt2019 v11 patch
message zt2019fix | $M_OPEN_CANNOT_WRITE | OK
dialog zt2019 v11 patch
exit 0
EOF
  done
  same_player_files readonly "$work/readonly.files" "$zt"
  no_backup readonly "$zt" "no backup after two tries"
}
