# The e2e suite corrections: the command on the demo databases, what it says and changes.
# Sourced by e2e.sh over e2e/common.sh.

suite_corrections() {
  demo_game demo
  local zt=$game/Databases/zt2019 league=$game/Databases/League2020
  local fantasy=$game/Databases/Fantasy classic=$game/Databases/Classic10
  for db in zt league fantasy classic; do export_records "${!db}" "$work/$db.before"; done
  corrections_demo_refusal
  corrections_runs
}

# The demo's fresh install has one record for each of the 72 rules; the league has 25 of
# them under other local_ids; the demo command refuses to write over its own folder.
corrections_demo_refusal() {
  model "demo zt2019" "$work/zt.before" "$work/zt.after" "matched 72 rules 72"
  model "demo League2020" "$work/league.before" "$work/league.after" "matched 25 rules 25"
  cp "$game/baseball.ini" "$work/settings.before"
  local refusal status=0
  qrvdb demo "$game" >"$work/demo_again.out" 2>"$work/demo_again.err" || status=$?
  refusal="qrvdb: demo: ${game//\//\\}\\baseball.ini: exists already; nothing was written"
  if [ "$status" = 1 ] && [ "$(unwrapped "$work/demo_again.err")" = "$refusal" ]; then
    pass "demo (refused to write over its folder)"
  else
    fail demo "a second demo into its folder gave exit $status: $(cat "$work/demo_again.err")"
  fi
  same_bytes demo "settings file kept" "$work/settings.before" "$game/baseball.ini"
}

# Between runs the test checks the bytes and changes the world under the dialog.
corrections_runs() {
  check_first_run() { check_records first_run "$zt" "$work/zt.after"; }
  make_league_version_10() { printf '\x0a' >"$league/VER"; }
  make_league_version_11() { printf '\x0b' >"$league/VER"; }

  drive corrections <<EOF
start $game
next
list
# The preselected zt2019 database, corrected, then corrected again.
click 1002
next
ok
next
pause $work/check_first_run
command 1002
next
ok
next
# A database without zt2019 players.
select 0
click 1002
next
ok
next
# A league with imported zt2019 players.
select 1
click 1002
next
ok
next
# The folder has changed its version since the list was filled.
pause $work/make_league_version_10
click 1002
next
ok
next
pause $work/make_league_version_11
# Another program reads the player file: the counting pass can read it, the exclusive
# open of the applying pass is refused.
select 2
hold-file $zt/qrvplyr.dat read
click 1002
next
ok
next
release-file
# Another program holds it wholly: already the counting pass is refused.
hold-file $zt/qrvplyr.dat none
click 1002
next
ok
next
release-file
click 1
next
EOF
  expect corrections <<EOF
dialog zt2019 v11 patch
item 0 2 .\\Databases\\Fantasy
item 1 1 .\\Databases\\League2020
item 2 0 .\\Databases\\zt2019
selected 2
message zt2019fix | $M_SUCCESS | OK
dialog zt2019 v11 patch
message zt2019fix | $M_SUCCESS | OK
dialog zt2019 v11 patch
message zt2019fix | $M_NO_MATCH | OK
dialog zt2019 v11 patch
message zt2019fix | $M_SUCCESS | OK
dialog zt2019 v11 patch
message zt2019fix | $M_WRONG_VERSION | OK
dialog zt2019 v11 patch
message zt2019fix | $M_OPEN_IN_USE | OK
dialog zt2019 v11 patch
message zt2019fix | $M_OPEN_IN_USE | OK
dialog zt2019 v11 patch
exit 0
EOF
  check_records second_run "$zt" "$work/zt.after"
  check_records imported "$league" "$work/league.after"
  check_records no_match "$fantasy" "$work/fantasy.before"
  check_records not_listed "$classic" "$work/classic.before"
}
