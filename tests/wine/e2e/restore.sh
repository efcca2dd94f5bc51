# The e2e suite restore: qrvdb restore after a correction cut short, and when it must refuse.
# Sourced by e2e.sh over e2e/common.sh.

suite_restore() {
  # The utility is ended in the middle of the applying pass, after four rewrites, as a crash
  # or the task manager would end it; qrvdb restore then gives back the files as they were.
  demo_game killed faulty
  local zt=$game/Databases/zt2019
  export_records "$zt" "$work/zt.before"
  model zt2019 "$work/zt.before" "$work/zt.after" "matched 72 rules 72"
  keep_player_files "$zt" "$work/zt.files"
  QRV_E2E_BLOCK_REWRITE=5 drive killed <<EOF
start $game
next
click 1002
wait-event qrv-e2e-rewrite-blocked
kill
EOF
  expect killed <<EOF
dialog zt2019 v11 patch
killed
EOF
  if [ -e "$zt/qrvplyr.jnl" ]; then
    pass "killed (the rewrites cut short left their journal)"
  else
    fail killed "no journal: the utility was not ended in the middle of the applying pass"
  fi
  local backup
  backup=$(backups_of "$zt")
  if [ "$(echo "$backup" | wc -w)" = 1 ]; then
    pass "killed (one backup taken before the rewrites)"
  else
    fail killed "the backups of zt2019: $(echo $backup)"
  fi
  backup=$zt/$backup

  # While the game or the utility runs, or another program has the player file open, restore
  # is refused and touches nothing; so it is where there is no backup.
  keep_player_files "$zt" "$work/killed.files"
  restore_while_mutex() {
    restore_refused while_mutex "$zt" \
      "qrvdb: the game, zt2019fix or another qrvdb is running: close it first"
  }
  restore_while_open() {
    restore_refused while_open "$zt" "qrvdb: $zt\\qrvplyr.idx: is open in another program: close it first"
  }
  drive refusals <<EOF
hold-mutex Quorvathv11
pause $work/restore_while_mutex
release-mutex
hold-file $zt/qrvplyr.idx read
pause $work/restore_while_open
release-file
EOF
  expect refusals </dev/null
  same_player_files refusals "$work/killed.files" "$zt"
  restore_refused no_backup "$game/Databases/Fantasy" \
    "qrvdb: $game/Databases/Fantasy: holds no backup (zt2019fix-backup-*)"

  local said
  qrvdb restore "$zt" >"$work/restore.out" 2>&1
  echo $? >"$work/restore.status"
  said=$(unwrapped "$work/restore.out")
  if [ "$(cat "$work/restore.status")" = 0 ] &&
    [[ "$said" = "Restored the player files of $zt from ${backup##*/} (taken "*"). The files it replaced are kept in the backup zt2019fix-backup-"*": restoring it undoes this restore." ]]; then
    pass "restore ($said)"
  else
    fail restore "exit $(cat "$work/restore.status"): $said"
  fi
  same_player_files restore "$work/zt.files" "$zt"
  if [ -z "$(find "$zt" -maxdepth 1 -name 'zt2019fix-restore-*')" ]; then
    pass "restore (no file of its own left)"
  else
    fail restore "left $(ls "$zt")"
  fi
  same_player_files "restore (the backup stays)" "$work/zt.files" "$backup"
  restore_again_and_foreign "$zt" "${backup##*/}"

  # The stand-in library opens the restored files soundly, and the utility corrects them.
  qrvdb verify "$zt/qrvplyr" >"$work/verify.out" 2>&1
  echo $? >"$work/verify.status"
  said=$(unwrapped "$work/verify.out")
  if [ "$(cat "$work/verify.status")" = 0 ] && [ "$said" = "$zt/qrvplyr: sound, $(($(stat -c %s "$work/zt.before") / 664)) records" ]; then
    pass "restored files verify ($said)"
  else
    fail verify "exit $(cat "$work/verify.status"): $said"
  fi
  check_records restored "$zt" "$work/zt.before"
  cp "$E2E_DLL_STDCALL" "$game/ctreestd.dll"
  correct_once corrected
  expect corrected <<EOF
dialog zt2019 v11 patch
message zt2019fix | $M_SUCCESS | OK
dialog zt2019 v11 patch
exit 0
EOF
  check_records corrected "$zt" "$work/zt.after"
}

# restore_again_and_foreign DB BACKUP: after DB was restored from BACKUP, the same restore again
# changes nothing and keeps nothing; another database's backup copied into DB, newest by its
# sequence, is passed over without a name and refused when named, named as that database's with
# both versions, and changes nothing.
restore_again_and_foreign() {
  local zt=$1 name=$2 said status=0 before
  before=$(backups_of "$zt" | wc -l)
  keep_player_files "$zt" "$work/again.files"
  qrvdb restore "$zt" >"$work/again.out" 2>&1 || status=$?
  said=$(unwrapped "$work/again.out")
  if [ "$status" = 0 ] && [ "$said" = "$zt holds the player files of $name already: nothing was restored" ] &&
    [ "$(backups_of "$zt" | wc -l)" = "$before" ]; then
    pass "restore_again ($said)"
  else
    fail restore_again "exit $status, $(backups_of "$zt" | wc -l) backups: $said"
  fi
  same_player_files restore_again "$work/again.files" "$zt"

  local foreign=zt2019fix-backup-20300101-000000
  cp -r "$zt/$name" "$zt/$foreign"
  sed -i -e 's/^Database name: zt2019/Database name: League2020/' -e 's/^Sequence: [0-9]*/Sequence: 99/' \
    "$zt/$foreign/backup.txt"
  status=0
  qrvdb restore "$zt" >"$work/foreign.out" 2>"$work/foreign.err" || status=$?
  said=$(unwrapped "$work/foreign.out")
  if [ "$status" = 0 ] && [ "$said" = "$zt holds the player files of $name already: nothing was restored" ]; then
    pass "foreign (passed over without a name: $said)"
  else
    fail foreign "exit $status: $(cat "$work/foreign.out" "$work/foreign.err")"
  fi
  status=0
  qrvdb restore "$zt" "$foreign" >"$work/foreign.out" 2>"$work/foreign.err" || status=$?
  said=$(unwrapped "$work/foreign.err" | head -n 1)
  if [ "$status" = 1 ] && [ "$said" = "qrvdb: $zt\\$foreign: was taken of League2020 (version 11), not of zt2019 (version 11); nothing was restored" ]; then
    pass "foreign ($said)"
  else
    fail foreign "exit $status: $(cat "$work/foreign.err")"
  fi
  same_player_files foreign "$work/again.files" "$zt"
  qrvdb backups "$zt" >"$work/foreign.list" 2>&1
  if unwrapped "$work/foreign.list" | grep -qx "$foreign  taken .*; taken of League2020 (version 11), another database: not restored here"; then
    pass "foreign (listed as League2020's)"
  else
    fail foreign "listed: $(cat "$work/foreign.list")"
  fi
  rm -rf "${zt:?}/$foreign"
}
