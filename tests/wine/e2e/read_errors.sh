# The e2e suite read_errors: a read or a rewrite that fails in the middle of a pass.
# Sourced by e2e.sh over e2e/common.sh.

suite_read_errors() {
  demo_game faulty faulty
  local zt=$game/Databases/zt2019
  # Every demo folder is the same, so this one's records stand for the others' too.
  export_records "$zt" "$work/zt.before"
  local count=$(($(stat -c %s "$work/zt.before") / 664))

  # A read fails in the middle of the counting pass: nothing is written, and the command
  # ends with the read error instead of "no match" or success.
  QRV_E2E_FAIL_NEXT=5 correct_once counting_pass
  expect counting_pass <<EOF
dialog zt2019 v11 patch
message zt2019fix | $M_READ_FAILED | OK
dialog zt2019 v11 patch
exit 0
stdout: $M_READ_FAILED
EOF
  check_records counting_pass "$zt" "$work/zt.before"

  # A read fails in the applying pass after 10 records: those stay corrected, the rest are
  # as they were, and no success is reported. The counting pass makes $count next calls.
  QRV_E2E_FAIL_NEXT=$((count + 10)) correct_once applying_pass
  expect applying_pass <<EOF
dialog zt2019 v11 patch
message zt2019fix | $M_READ_FAILED | OK
dialog zt2019 v11 patch
exit 0
stdout: $M_READ_FAILED
EOF
  model applying_pass "$work/zt.before" "$work/zt.first10" "matched 5 rules 5" 10
  check_records applying_pass "$zt" "$work/zt.first10"

  # The third rewrite is refused: the two records rewritten before it stay corrected, the
  # message names the refused record, and no success is reported.
  demo_game rewrite faulty
  zt=$game/Databases/zt2019
  QRV_E2E_FAIL_REWRITE=3 correct_once rewrite
  expect rewrite <<EOF
dialog zt2019 v11 patch
message zt2019fix | $(rewrite_refused "5: V. Dunmore" "The disk reported a failure: check the disk, then make the corrections again." "$(backups_of "$zt")") | OK
dialog zt2019 v11 patch
exit 0
EOF
  model rewrite "$work/zt.before" "$work/zt.first4" "matched 2 rules 2" 4
  check_records rewrite "$zt" "$work/zt.first4"

  # The disk fills up under the engine part-way through the applying pass: the refused
  # rewrite says so and names the backup; once room is freed the command run again gives a
  # clean correction.
  demo_game disk_full faulty
  zt=$game/Databases/zt2019
  QRV_E2E_JOURNAL_ROOM=3 correct_once disk_full
  local refused
  refused=$(tr -d '\r' <"$work/disk_full.out" | grep -o 'update player ([^)]*)' | head -n 1)
  refused=${refused#update player (}
  expect disk_full <<EOF
dialog zt2019 v11 patch
message zt2019fix | $(rewrite_refused "${refused%)}" "There is not enough room on the disk: free room on it, then make the corrections again." "$(backups_of "$zt")") | OK
dialog zt2019 v11 patch
exit 0
EOF
  correct_once disk_full_freed
  expect disk_full_freed <<EOF
dialog zt2019 v11 patch
message zt2019fix | $M_SUCCESS | OK
dialog zt2019 v11 patch
exit 0
EOF
  model disk_full "$work/zt.before" "$work/zt.all" "matched 72 rules 72"
  check_records disk_full "$zt" "$work/zt.all"

  # A damaged player file (its data file cut short) is refused when it is opened, and left
  # byte for byte as it was.
  demo_game damaged
  zt=$game/Databases/zt2019
  truncate -s -100 "$zt/qrvplyr.dat"
  cp "$zt/qrvplyr.dat" "$work/damaged.dat"
  cp "$zt/qrvplyr.idx" "$work/damaged.idx"
  correct_once damaged
  expect damaged <<EOF
dialog zt2019 v11 patch
message zt2019fix | $M_OPEN_FAILED | OK
dialog zt2019 v11 patch
exit 0
EOF
  same_bytes damaged "data file" "$work/damaged.dat" "$zt/qrvplyr.dat"
  same_bytes damaged "index file" "$work/damaged.idx" "$zt/qrvplyr.idx"
}
