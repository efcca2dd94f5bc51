#!/usr/bin/env bash
# End-to-end tests of zt2019fix.exe under Wine: each suite builds its game folders under
# $E2E_WORK, works the utility through e2e_driver.exe and compares what the driver printed,
# and the player files' bytes, with what a correct run gives.
#   e2e.sh SUITE        suites: startup list corrections read_errors conventions dialog
#                       screenshots qrvdb backup restore (the environment comes from
#                       tests/wine/CMakeLists.txt)
set -uo pipefail
# The last command of a pipeline runs in this shell, so that "... | expect NAME" counts its
# failure.
shopt -s lastpipe
suite=${1:-}
failures=0
passes=0

# The utility's texts, exactly as the user sees them.
M_NOT_GAME_FOLDER='ERROR:  This program must be started from within the QRV v11 game folder.'
M_RUNNING='Quorvath or this utility is already running'
M_NO_DLL='Unable to load database DLL'
M_NO_MATCH='No matching players found -- the selected database does not appear to be based on the zt2019 Season'
M_SUCCESS='The corrected ratings have been applied successfully.'
M_WRONG_VERSION='The selected database is not in version 11 format.'
M_OPEN_FAILED='Unable to open QRVPLYR file'
M_READ_FAILED='Unable to read player database'
M_BACKUP_FAILED='Unable to back up the player database -- no corrections were made'

wine_run() { "$E2E_WINE_SCRIPT" "$E2E_WINE_PREFIX" "$@"; }
qrvdb() { wine_run "$E2E_QRVDB" "$@"; }

# new_game NAME [stdcall|cdecl|faulty|none]: a game folder holding the utility and a
# ctreestd.dll, as a player installs it. Sets $game.
new_game() {
  game=$work/$1
  mkdir -p "$game"
  cp "$E2E_EXE" "$game/zt2019fix.exe"
  case ${2:-stdcall} in
    stdcall) cp "$E2E_DLL_STDCALL" "$game/ctreestd.dll" ;;
    cdecl) cp "$E2E_DLL_CDECL" "$game/ctreestd.dll" ;;
    faulty) cp "$E2E_DLL_FAULTY" "$game/ctreestd.dll" ;;
    none) ;;
  esac
}

# version_file DIR VERSION: the database folder DIR with a VER file of that version byte.
version_file() {
  mkdir -p "$1"
  printf "\\x$(printf %02x "$2")" >"$1/VER"
}

# settings DIR: DIR/baseball.ini with the [Locations] lines of standard input, CR LF ended.
settings() {
  { printf '[Locations]\r\n'; sed 's/$/\r/'; } >"$game/baseball.ini"
}

# demo_game NAME [DLL]: a game folder with the demo databases of qrvdb demo.
demo_game() {
  new_game "$@"
  qrvdb demo "$game" >/dev/null
}

# long_paths_game NAME: a game folder whose twelve databases have folder texts wider than
# the database list, all alike but for their last words; more than the dropped list shows at
# once, so that it has its scroll bar.
long_paths_game() {
  new_game "$1"
  local part slot=0 folder
  for part in "Week 1" "Week 2" "Week 3" "Week 4" "Week 5" "Week 6" "Week 7" "Week 8" \
    "Week 9" "Week 10" "All-Star Break" "Playoffs"; do
    folder="Db/Historical Replay Leagues/With Imported Players/Season 2019 $part"
    version_file "$game/$folder" 11
    slot=$((slot + 1))
    echo "PlayerPath$slot=.\\${folder//\//\\}"
  done | settings
}

# export_records DB FILE: the raw records of DB's player file in key order, read by our engine
# directly, independently of any ctreestd.dll.
export_records() { qrvdb export --library=engine "$1/qrvplyr" "$2"; }

# drive NAME: runs the driver script on standard input against $game/zt2019fix.exe; its
# output goes to $work/NAME.out and its exit status to $work/NAME.status. A script line
# "pause $work/FUNCTION" runs the shell function FUNCTION at that point, while the utility
# waits as it is; $shown then holds the screen rectangle that the utility's windows cover,
# "LEFT TOP WIDTH HEIGHT". Every pause of the script must have run its function, in order.
drive() {
  local name=$1
  cat >"$work/$name.script"
  wine_run "$E2E_DRIVER" "$game/zt2019fix.exe" "$work/$name.script" >"$work/$name.out" 2>&1 &
  local driver=$!
  local ran=""
  while kill -0 "$driver" 2>/dev/null; do
    for ready in "$work"/*.ready; do
      [ -e "$ready" ] || continue
      shown=$(tr -d '\r' <"$ready")
      rm -f "$ready"
      local step
      step=$(basename "$ready" .ready)
      if declare -F "$step" >/dev/null; then
        "$step"
      else
        fail "$name" "the script pauses for $step, which is no function of this suite"
      fi
      ran+="$step "
      touch "$work/$step.done"
    done
    sleep 0.05
  done
  wait "$driver"
  echo $? >"$work/$name.status"
  local paused
  paused=$(sed -n -E 's|^pause .*/([^/]+)$|\1|p' "$work/$name.script" | tr '\n' ' ')
  if [ "$ran" != "$paused" ]; then
    fail "$name" "the pauses that ran: \"$ran\", the script's: \"$paused\""
  fi
}

# screenshot FILE: the utility's windows as they show at a pause, cut out of the screen.
# Their frames are Wine's own drawing, as the windows are not left to a window manager.
# shot_sizes[FILE] := the size the picture must have, "WIDTHxHEIGHT".
declare -A shot_sizes
screenshot() {
  local left top width height
  read -r left top width height <<<"$shown"
  shot_sizes[$1]=${width}x${height}
  import -display "$DISPLAY" -window root -crop "${width}x${height}+${left}+${top}" +repage "$1"
}

pass() {
  echo "ok   $suite/$1"
  passes=$((passes + 1))
}
fail() {
  echo "FAIL $suite/$1: $2"
  failures=$((failures + 1))
}

# expect NAME: the driver's output for NAME must be exactly standard input, and the driver
# must have run its script to the end (exit 0).
expect() {
  local status
  status=$(cat "$work/$1.status" 2>/dev/null)
  if diff -u - "$work/$1.out" >"$work/$1.diff" && [ "$status" = 0 ]; then
    pass "$1"
  else
    fail "$1" "the driver exited with \"$status\"; its output (- expected, + seen):"
    cat "$work/$1.diff"
  fi
}

# same_bytes NAME WHAT EXPECTED SEEN
same_bytes() {
  if cmp -s "$3" "$4"; then pass "$1 ($2)"; else fail "$1" "$2: $4 differs from $3"; fi
}

# same_lines NAME WHAT FILE: FILE holds exactly the lines of standard input.
same_lines() {
  if diff -u - "$3" >"$3.diff"; then
    pass "$1 ($2)"
  else
    fail "$1" "$2 differ (- expected, + seen):"
    cat "$3.diff"
  fi
}

# check_records NAME DB EXPECTED: DB's player file holds exactly the records of EXPECTED,
# which holds at least one.
check_records() {
  if [ ! -s "$3" ]; then
    fail "$1" "no records to compare with: $3 is empty or missing"
    return
  fi
  if ! export_records "$2" "$work/$1.records" >"$work/$1.export" 2>&1; then
    fail "$1" "the records of $2 cannot be exported: $(tr -d '\r' <"$work/$1.export")"
    return
  fi
  same_bytes "$1" "records of $(basename "$2")" "$3" "$work/$1.records"
}

# model NAME BEFORE AFTER MATCHED [FIRST]: AFTER := the records of BEFORE as a correct run
# corrects them (only the first FIRST, if given); the model must report "matched N rules R"
# exactly as MATCHED.
model() {
  local name=$1 before=$2 after=$3 matched=$4 seen
  shift 4
  seen=$(wine_run "$E2E_RECORDS" expect "$before" "$after" "$@" | tr -d '\r')
  if [ "$seen" = "$matched" ] && [ -s "$after" ]; then
    pass "$name (model: $seen)"
  else
    fail "$name" "the model of $(basename "$before") reported \"$seen\", not \"$matched\""
  fi
}

suite_startup() {
  new_game game
  version_file "$game/Db/Current" 11
  settings <<'EOF'
PlayerPath1=.\Db\Current
EOF
  cp "$game/baseball.ini" "$work/settings.before"
  mkdir -p "$work/elsewhere"

  # Started through a shortcut whose working folder is not the game folder.
  drive not_game_folder <<EOF
start $work/elsewhere
next
ok
next
EOF
  expect not_game_folder <<EOF
message zt2019fix | $M_NOT_GAME_FOLDER | OK
exit 0
EOF

  # The game, or anything else, holds the mutex; once it is gone the utility starts.
  drive mutex_held <<EOF
hold-mutex Quorvathv11
start $game
next
ok
next
release-mutex
start $game
next
click 1
next
EOF
  expect mutex_held <<EOF
message zt2019fix | $M_RUNNING | OK
exit 0
dialog zt2019 v11 patch
exit 0
EOF

  # A second copy stops; the first carries on; after both, a new copy starts normally.
  drive second_copy <<EOF
start $game
next
start $game
next
ok
next
use 1
next
click 1
next
start $game
next
close
next
EOF
  expect second_copy <<EOF
dialog zt2019 v11 patch
message zt2019fix | $M_RUNNING | OK
exit 0
dialog zt2019 v11 patch
exit 0
dialog zt2019 v11 patch
exit 0
EOF
  same_bytes second_copy "settings file untouched" "$work/settings.before" "$game/baseball.ini"

  # No slot of version 11: another version, a missing folder, a folder without version
  # marks, a legacy folder, a value of backslashes only, and a version 11 folder under a key
  # above 200, which is never read.
  new_game no_version_11
  version_file "$game/Db/Old" 10
  mkdir -p "$game/Db/Unmarked" "$game/Db/Legacy"
  head -c 248390 /dev/zero >"$game/Db/Legacy/PLYR200"
  printf 'ver 3.04' >>"$game/Db/Legacy/PLYR200"
  version_file "$game/Db/Current" 11
  settings <<'EOF'
PlayerPath1=.\Db\Old
PlayerPath2=.\Db\Missing
PlayerPath3=.\Db\Unmarked\
PlayerPath4=.\Db\Legacy
PlayerPath5=\\\
PlayerPath201=.\Db\Current
EOF
  drive no_version_11 <<EOF
start $game
next
ok
next
EOF
  expect no_version_11 <<EOF
message zt2019fix | $M_NOT_GAME_FOLDER | OK
exit 0
EOF

  # No ctreestd.dll next to the program or in the working folder.
  new_game no_dll none
  version_file "$game/Db/Current" 11
  settings <<'EOF'
PlayerPath1=.\Db\Current
EOF
  drive no_dll <<EOF
start $game
next
ok
next
EOF
  expect no_dll <<EOF
message zt2019fix | $M_NO_DLL | OK
exit 0
EOF
}

suite_list() {
  # Slots out of order and with gaps, trailing backslashes, a key above 200, folders of
  # another version or missing, an absolute path; PlayerPath1 absent.
  new_game unordered
  local absolute
  absolute="Z:$(printf '%s' "$game" | tr / '\\')\\Db\\Abs"
  for folder in Zeta alpha Mid beta gamma Abs; do version_file "$game/Db/$folder" 11; done
  version_file "$game/Db/Old" 10
  settings <<EOF
PlayerPath3=.\\Db\\Zeta
PlayerPath7=.\\Db\\alpha\\
PlayerPath12=.\\Db\\Mid\\\\\\
PlayerPath200=.\\Db\\beta
PlayerPath201=.\\Db\\gamma
PlayerPath5=.\\Db\\Old
PlayerPath6=\\\\\\
PlayerPath8=.\\Db\\Missing
PlayerPath9=$absolute\\
EOF
  drive unordered <<EOF
start $game
next
list
select 3
list
click 1
next
EOF
  expect unordered <<EOF
dialog zt2019 v11 patch
item 0 6 .\\Db\\alpha
item 1 199 .\\Db\\beta
item 2 11 .\\Db\\Mid
item 3 2 .\\Db\\Zeta
item 4 8 $absolute
selected 0
item 0 6 .\\Db\\alpha
item 1 199 .\\Db\\beta
item 2 11 .\\Db\\Mid
item 3 2 .\\Db\\Zeta
item 4 8 $absolute
selected 3
exit 0
EOF

  # PlayerPath1 decides the preselection, even when it sorts last; an entry that merely
  # begins with another's text does not steal it.
  new_game first_slot
  for folder in Zeta alpha Mid Middle; do version_file "$game/Db/$folder" 11; done
  settings <<'EOF'
PlayerPath1=.\Db\Zeta\
PlayerPath2=.\Db\alpha
PlayerPath3=.\Db\Middle
PlayerPath4=.\Db\Mid
EOF
  drive first_slot <<EOF
start $game
next
list
close
next
EOF
  expect first_slot <<'EOF'
dialog zt2019 v11 patch
item 0 1 .\Db\alpha
item 1 3 .\Db\Mid
item 2 2 .\Db\Middle
item 3 0 .\Db\Zeta
selected 3
exit 0
EOF

  # PlayerPath1 of another version: the alphabetically first entry is preselected. The same
  # folder under two keys gives two entries, each with its own slot.
  new_game first_slot_other_version
  for folder in Zeta beta; do version_file "$game/Db/$folder" 11; done
  version_file "$game/Db/Old" 12
  settings <<'EOF'
PlayerPath1=.\Db\Old
PlayerPath2=.\Db\Zeta
PlayerPath3=.\Db\beta
PlayerPath9=.\Db\Zeta
EOF
  drive first_slot_other_version <<EOF
start $game
next
list
close
next
EOF
  # The two Zeta entries compare equal, so which of them comes first is the list's affair;
  # between them they must carry both slots.
  local slots
  slots=$(sed -n -E 's/^item [12] ([0-9]+) .*/\1/p' "$work/first_slot_other_version.out" | sort -n |
    tr '\n' ' ')
  [ "$slots" = "1 8 " ] || fail first_slot_other_version "the Zeta entries carry slots $slots"
  sed -i -E 's/^item ([12]) [0-9]+ /item \1 SLOT /' "$work/first_slot_other_version.out"
  expect first_slot_other_version <<'EOF'
dialog zt2019 v11 patch
item 0 2 .\Db\beta
item 1 SLOT .\Db\Zeta
item 2 SLOT .\Db\Zeta
selected 0
exit 0
EOF
}

suite_corrections() {
  demo_game demo
  local zt=$game/Databases/zt2019 league=$game/Databases/League2020
  local fantasy=$game/Databases/Fantasy classic=$game/Databases/Classic10
  for db in zt league fantasy classic; do export_records "${!db}" "$work/$db.before"; done
  # The demo's fresh install has one record for each of the 72 rules; the league has 25 of
  # them under other local_ids; the demo command refuses to write over its own folder.
  model "demo zt2019" "$work/zt.before" "$work/zt.after" "matched 72 rules 72"
  model "demo League2020" "$work/league.before" "$work/league.after" "matched 25 rules 25"
  cp "$game/baseball.ini" "$work/settings.before"
  local refusal status=0
  qrvdb demo "$game" >"$work/demo_again.out" 2>"$work/demo_again.err" || status=$?
  refusal="qrvdb: demo: ${game//\//\\}\\baseball.ini: exists already; nothing was written"
  if [ "$status" = 1 ] && [ "$(tr -d '\r' <"$work/demo_again.err")" = "$refusal" ]; then
    pass "demo (refused to write over its folder)"
  else
    fail demo "a second demo into its folder gave exit $status: $(cat "$work/demo_again.err")"
  fi
  same_bytes demo "settings file kept" "$work/settings.before" "$game/baseball.ini"

  # Between runs the test checks the bytes and changes the world under the dialog.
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
message zt2019fix | $M_OPEN_FAILED | OK
dialog zt2019 v11 patch
message zt2019fix | $M_OPEN_FAILED | OK
dialog zt2019 v11 patch
exit 0
EOF
  check_records second_run "$zt" "$work/zt.after"
  check_records imported "$league" "$work/league.after"
  check_records no_match "$fantasy" "$work/fantasy.before"
  check_records not_listed "$classic" "$work/classic.before"
}

suite_read_errors() {
  demo_game faulty faulty
  local zt=$game/Databases/zt2019
  # Every demo folder is the same, so this one's records stand for the others' too.
  export_records "$zt" "$work/zt.before"
  local count=$(($(stat -c %s "$work/zt.before") / 664))

  # A read fails in the middle of the counting pass: nothing is written, and the command
  # ends with the read error instead of "no match" or success.
  QRV_E2E_FAIL_NEXT=5 drive counting_pass <<EOF
start $game
next
click 1002
next
ok
next
click 1
next
EOF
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
  QRV_E2E_FAIL_NEXT=$((count + 10)) drive applying_pass <<EOF
start $game
next
click 1002
next
ok
next
click 1
next
EOF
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
  QRV_E2E_FAIL_REWRITE=3 drive rewrite <<EOF
start $game
next
click 1002
next
ok
next
click 1
next
EOF
  expect rewrite <<'EOF'
dialog zt2019 v11 patch
message zt2019fix | Attempt to update player (5: V. Dunmore) failed -- aborting update process | OK
dialog zt2019 v11 patch
exit 0
EOF
  model rewrite "$work/zt.before" "$work/zt.first4" "matched 2 rules 2" 4
  check_records rewrite "$zt" "$work/zt.first4"

  # A damaged player file (its data file cut short) is refused when it is opened, and left
  # byte for byte as it was.
  demo_game damaged
  zt=$game/Databases/zt2019
  truncate -s -100 "$zt/qrvplyr.dat"
  cp "$zt/qrvplyr.dat" "$work/damaged.dat"
  cp "$zt/qrvplyr.idx" "$work/damaged.idx"
  drive damaged <<EOF
start $game
next
click 1002
next
ok
next
click 1
next
EOF
  expect damaged <<EOF
dialog zt2019 v11 patch
message zt2019fix | $M_OPEN_FAILED | OK
dialog zt2019 v11 patch
exit 0
EOF
  same_bytes damaged "data file" "$work/damaged.dat" "$zt/qrvplyr.dat"
  same_bytes damaged "index file" "$work/damaged.idx" "$zt/qrvplyr.idx"
}

suite_conventions() {
  # The utility runs the same with a library that pops its own arguments and one that
  # leaves that to the caller.
  for convention in stdcall cdecl; do
    demo_game "$convention" "$convention"
    local zt=$game/Databases/zt2019
    export_records "$zt" "$work/$convention.before"
    model "$convention" "$work/$convention.before" "$work/$convention.after" "matched 72 rules 72"
    drive "$convention" <<EOF
start $game
next
click 1002
next
ok
next
click 1
next
EOF
    expect "$convention" <<EOF
dialog zt2019 v11 patch
message zt2019fix | $M_SUCCESS | OK
dialog zt2019 v11 patch
exit 0
EOF
    check_records "$convention" "$zt" "$work/$convention.after"
  done
}

suite_dialog() {
  new_game game
  version_file "$game/Db/Current" 11
  settings <<'EOF'
PlayerPath1=.\Db\Current
EOF
  local about_commands=""
  for command in $(seq 16 31); do
    about_commands+="syscommand $command"$'\n'"next"$'\n'"ok"$'\n'"next"$'\n'
  done

  drive layout <<EOF
start $game
next
window
controls
tab
text 1000
syscommand 16
next
window about
controls about
centre
ok
next
$about_commands
syscommand 32
next
syscommand $((0xF020))
next
window
syscommand $((0xF120))
next
window
syscommand 16
next
key-escape about
next
syscommand 16
next
close about
next
click 1
next
EOF
  # The live windows as the templates make them. Three control styles differ from the
  # template because the system changes them, as it does on Windows: the dialog manager gives
  # the default-button style to one push button at a time (here "Make corrections ...", the
  # last one in the template), the combo box hands its vertical scroll bar to its list, and
  # the edit box's border becomes a sunken client edge (WS_EX_CLIENTEDGE). The dropped-down
  # combo box is 82 units tall, not the template's 97: a list without CBS_NOINTEGRALHEIGHT
  # shrinks to a whole number of its items. The About box's icon control takes the icon's
  # 32 x 32 pixels, 21 x 20 units in the dialog font's units. Both are measured in the units
  # of the template's font, MS Sans Serif 8 (Wine's own, as the prefix set-up provides it).
  {
    echo "dialog zt2019 v11 patch"
    cat "$(dirname "$0")/expected/main_dialog.txt"
    echo "about About zt2019 v11 patch"
    cat "$(dirname "$0")/expected/about_box.txt"
    echo "dialog zt2019 v11 patch"
    for _ in $(seq 16 31); do printf 'about About zt2019 v11 patch\ndialog zt2019 v11 patch\n'; done
    cat <<'EOF'
dialog zt2019 v11 patch
dialog zt2019 v11 patch
window "zt2019 v11 patch" class=#32770 style=0xB0C800C0 exstyle=0x00040000 iconic=yes
dialog zt2019 v11 patch
window "zt2019 v11 patch" class=#32770 style=0x90C800C0 exstyle=0x00040000 iconic=no
about About zt2019 v11 patch
dialog zt2019 v11 patch
about About zt2019 v11 patch
dialog zt2019 v11 patch
exit 0
EOF
  } | expect layout

  # Every way of closing the dialog ends the program, and Esc does so also from the
  # instructions box.
  local -A closings=(
    [finished]="click 1"
    [escape]="key-escape"
    [escape_in_instructions]=$'focus 1000\ntab\nkey-escape'
    [close_box]="close"
    [wm_close]="wm-close"
  )
  for closing in finished escape escape_in_instructions close_box wm_close; do
    drive "close_$closing" <<EOF
start $game
next
${closings[$closing]}
next
EOF
    {
      echo "dialog zt2019 v11 patch"
      [ "$closing" = escape_in_instructions ] && echo "tab 1000 1 1002 1001 1000"
      echo "exit 0"
    } | expect "close_$closing"
  done

  # While the command works it shows the wait cursor, and a second press of the button
  # that reaches the utility meanwhile, by mouse or by key, is dropped: the command runs
  # once, shows one message and leaves the dialog open. The faulty library holds the command
  # in the middle of its applying pass while the test presses.
  local -A presses=([click]="post-click 1002" [space]="post-key 1002 space")
  local press zt count
  for press in click space; do
    demo_game "busy_$press" faulty
    zt=$game/Databases/zt2019
    export_records "$zt" "$work/busy_$press.before"
    model "busy_$press" "$work/busy_$press.before" "$work/busy_$press.after" \
      "matched 72 rules 72"
    count=$(($(stat -c %s "$work/busy_$press.before") / 664))
    QRV_E2E_HOLD_NEXT=$((count + 3)) drive "busy_$press" <<EOF
start $game
next
click 1002
held
${presses[$press]}
release
next
ok
next
click 1
next
EOF
    expect "busy_$press" <<EOF
dialog zt2019 v11 patch
held with the wait cursor
message zt2019fix | $M_SUCCESS | OK
dialog zt2019 v11 patch
exit 0
EOF
    check_records "busy_$press" "$zt" "$work/busy_$press.after"
  done

  # Folder texts wider than the list, two of them alike but for their last word, and more
  # of them than the dropped list shows at once: each shows whole.
  long_paths_game long_paths
  drive long_paths <<EOF
start $game
next
dropped
close-up
click 1
next
EOF
  expect long_paths <<'EOF'
dialog zt2019 v11 patch
dropped list shows every entry whole
exit 0
EOF
}

suite_screenshots() {
  local shots
  shots=$(dirname "$E2E_WORK")/screenshots
  mkdir -p "$shots"
  demo_game demo
  shot_main() { screenshot "$shots/main_dialog.png"; }
  shot_about() { screenshot "$shots/about_box.png"; }
  shot_message() { screenshot "$shots/message_box.png"; }
  drive screenshots <<EOF
start $game
next
pause $work/shot_main
syscommand 16
next
pause $work/shot_about
ok
next
click 1002
next
pause $work/shot_message
ok
next
click 1
next
EOF
  expect screenshots <<EOF
dialog zt2019 v11 patch
about About zt2019 v11 patch
dialog zt2019 v11 patch
message zt2019fix | $M_SUCCESS | OK
dialog zt2019 v11 patch
exit 0
EOF

  # The dropped list of folder texts wider than the list itself.
  long_paths_game long_paths
  shot_dropped() { screenshot "$shots/dropped_list.png"; }
  drive dropped_list <<EOF
start $game
next
dropped
pause $work/shot_dropped
close-up
click 1
next
EOF
  expect dropped_list <<'EOF'
dialog zt2019 v11 patch
dropped list shows every entry whole
exit 0
EOF
  # Each picture is a PNG of exactly the rectangle that the driver named, which is not empty.
  local file size
  for shot in main_dialog about_box message_box dropped_list; do
    file=$shots/$shot.png
    size=$(identify -format '%m %wx%h' "$file" 2>&1)
    if [[ "${shot_sizes[$file]:-}" =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]] &&
      [ "$size" = "PNG ${shot_sizes[$file]}" ]; then
      pass "$shot.png ($size)"
    else
      fail "$shot.png" "\"$size\", not a PNG of the windows' ${shot_sizes[$file]:-(no pause)}"
    fi
  done
  echo "screenshots in $shots"
}

suite_qrvdb() {
  # qrvdb.exe as a player uses it: copied into the game folder, beside the game's library.
  demo_game game
  cp "$E2E_QRVDB" "$game/qrvdb.exe"
  local zt=$game/Databases/zt2019 league=$game/Databases/League2020
  local nowhere=$work/nowhere  # a working folder without a ctreestd.dll
  mkdir -p "$nowhere"

  # run NAME FOLDER PROGRAM ARG...: runs a qrvdb.exe in the working folder FOLDER; its
  # standard output goes to $work/NAME.out, its standard error (CR LF removed) to
  # $work/NAME.err, its exit status to $work/NAME.status.
  run() {
    local name=$1 folder=$2
    shift 2
    (cd "$folder" && wine_run "$@") >"$work/$name.out" 2>"$work/$name.raw_err"
    echo $? >"$work/$name.status"
    tr -d '\r' <"$work/$name.raw_err" >"$work/$name.err"
  }
  # status NAME EXPECTED
  status() {
    local seen
    seen=$(cat "$work/$1.status")
    if [ "$seen" = "$2" ]; then pass "$1 (exit $2)"; else fail "$1" "exit $seen, not $2: $(cat "$work/$1.err")"; fi
  }

  # model_scan DB FILE: FILE := what scan --tsv must report of DB, from the independent model
  # of the matching over the records as our engine reads them, which are kept in
  # $work/NAME.records (NAME: DB's folder name).
  model_scan() {
    local records
    records=$work/$(basename "$1").records
    export_records "$1" "$records" && wine_run "$E2E_RECORDS" scan "$records" | tr -d '\r' >"$2"
  }
  # The 72 matched records of zt2019 give a line for each rating their rule sets and one more
  # for the rule that also sets a first name.
  local lines
  model_scan "$zt" "$work/zt.expected"
  lines=$(wc -l <"$work/zt.expected")
  [ "$lines" = 73 ] && pass "model: $lines lines" ||
    fail model "$lines lines expected of the zt2019 database, not 73"

  # Through the stand-in ctreestd.dll: found beside qrvdb.exe, and found in the working folder
  # by a qrvdb.exe that has none beside it; and through our engine, with no DLL anywhere.
  run scan_dll_beside "$nowhere" "$game/qrvdb.exe" scan --tsv "$zt"
  run scan_dll_working_folder "$game" "$E2E_QRVDB" scan --tsv 'Databases\zt2019'
  run scan_engine "$nowhere" "$E2E_QRVDB" scan --library=engine --tsv "$zt"
  for name in scan_dll_beside scan_dll_working_folder scan_engine; do
    status $name 0
    same_bytes $name "scan --tsv" "$work/zt.expected" "$work/$name.out"
  done

  # A whole game folder, in the tool's two report forms: the same through the DLL and the engine.
  run game_tsv_dll "$game" "$game/qrvdb.exe" scan --tsv .
  run game_tsv_engine "$game" "$E2E_QRVDB" scan --library=engine --tsv .
  run game_report_dll "$game" "$game/qrvdb.exe" scan .
  run game_report_engine "$nowhere" "$E2E_QRVDB" scan "$game" --library=engine
  for name in game_tsv_dll game_tsv_engine game_report_dll game_report_engine; do status $name 0; done
  # Every database that the utility lists, in the list's order, each line led by its folder.
  local db
  for db in Fantasy League2020 zt2019; do
    model_scan "$game/Databases/$db" "$work/$db.expected"
    sed "s/^/.\\\\Databases\\\\$db\t/" "$work/$db.expected"
  done >"$work/game_tsv.expected"
  same_bytes game_tsv "the model" "$work/game_tsv.expected" "$work/game_tsv_engine.out"
  same_bytes game_tsv "through the DLL" "$work/game_tsv_engine.out" "$work/game_tsv_dll.out"
  # The report names each database with its slot and counts its matched records.
  grep -E '^(database |[0-9]+ matching records$)' "$work/game_report_engine.out" \
    >"$work/game_report.heads"
  same_lines game_report "databases and counts" "$work/game_report.heads" <<'EOF'
database .\Databases\Fantasy (PlayerPath3)
0 matching records
database .\Databases\League2020 (PlayerPath2)
25 matching records
database .\Databases\zt2019 (PlayerPath1)
72 matching records
EOF
  same_bytes game_report "through the DLL" "$work/game_report_engine.out" "$work/game_report_dll.out"

  # dump and export through the DLL give what they give through our engine, byte for byte.
  run dump_dll "$game" "$game/qrvdb.exe" dump 'Databases\League2020\qrvplyr'
  run dump_engine "$nowhere" "$E2E_QRVDB" dump --library=engine "$league/qrvplyr"
  run export_dll "$game" "$game/qrvdb.exe" export 'Databases\League2020\qrvplyr' "$work/league.dll"
  run export_dll_stdout "$game" "$game/qrvdb.exe" export 'Databases\League2020\qrvplyr' -
  run export_engine "$nowhere" "$E2E_QRVDB" export --library=engine "$league/qrvplyr" "$work/league.engine"
  for name in dump_dll dump_engine export_dll export_dll_stdout export_engine; do status $name 0; done
  local records dumped
  records=$(($(stat -c %s "$work/league.engine") / 664))
  dumped=$(wc -l <"$work/dump_engine.out")
  if [ "$records" -gt 0 ] && [ "$dumped" = "$records" ]; then
    pass "dump_engine (a line for each of the $records records)"
  else
    fail dump_engine "$dumped lines for $records records"
  fi
  same_bytes dump "through the DLL" "$work/dump_engine.out" "$work/dump_dll.out"
  same_bytes export "through the DLL" "$work/league.engine" "$work/league.dll"
  same_bytes export "to standard output" "$work/league.engine" "$work/export_dll_stdout.out"

  # Without a ctreestd.dll beside qrvdb.exe or in the working folder: one line naming it,
  # exit 1, nothing on standard output and no file written.
  local no_dll="qrvdb: ctreestd.dll: Unable to load database DLL (looked for in qrvdb's folder and the working folder)"
  run no_dll_scan "$nowhere" "$E2E_QRVDB" scan --tsv "$zt"
  run no_dll_dump "$nowhere" "$E2E_QRVDB" dump "$zt/qrvplyr"
  run no_dll_export "$nowhere" "$E2E_QRVDB" export "$zt/qrvplyr" "$work/no_dll.records"
  for name in no_dll_scan no_dll_dump no_dll_export; do
    status $name 1
    if [ "$(cat "$work/$name.err")" = "$no_dll" ]; then pass "$name (its line)"; else
      fail $name "said: $(cat "$work/$name.err")"; fi
    [ -s "$work/$name.out" ] && fail $name "wrote to standard output"
  done
  ls "$work"/no_dll.records* >/dev/null 2>&1 && fail no_dll_export "left a file"

  # A DLL whose fifth next-record call fails: the reads really go through the DLL, a failed
  # read ends each command with exit 1 and its line, and export leaves no file; our engine
  # reads the same files to their end.
  cp "$E2E_DLL_FAULTY" "$game/ctreestd.dll"
  export QRV_E2E_FAIL_NEXT=5
  run faulty_scan "$game" "$game/qrvdb.exe" scan --tsv "$zt"
  run faulty_dump "$game" "$game/qrvdb.exe" dump "$zt/qrvplyr"
  run faulty_export "$game" "$game/qrvdb.exe" export "$zt/qrvplyr" "$work/faulty.records"
  run faulty_engine "$game" "$game/qrvdb.exe" export --library=engine "$zt/qrvplyr" "$work/faulty.engine"
  unset QRV_E2E_FAIL_NEXT
  local -A faulty_lines=(
    [faulty_scan]="qrvdb: $zt\\qrvplyr: the player file cannot be read to its end"
    [faulty_dump]="qrvdb: $zt/qrvplyr: ctreestd.dll refused the read with code 222"
    [faulty_export]="qrvdb: $zt/qrvplyr: ctreestd.dll refused the read with code 222"
  )
  for name in faulty_scan faulty_dump faulty_export; do
    status $name 1
    if [ "$(cat "$work/$name.err")" = "${faulty_lines[$name]}" ]; then pass "$name (its line)"; else
      fail $name "said: $(cat "$work/$name.err")"; fi
  done
  [ "$(wc -l <"$work/faulty_dump.out")" = 5 ] && pass "faulty_dump: the five records read" ||
    fail faulty_dump "printed $(wc -l <"$work/faulty_dump.out") lines"
  ls "$work"/faulty.records* >/dev/null 2>&1 && fail faulty_export "left a file"
  status faulty_engine 0
  same_bytes faulty_engine "export" "$work/zt2019.records" "$work/faulty.engine"

  # The other calling convention serves the same.
  cp "$E2E_DLL_CDECL" "$game/ctreestd.dll"
  run scan_cdecl "$game" "$game/qrvdb.exe" scan --tsv "$zt"
  status scan_cdecl 0
  same_bytes scan_cdecl "scan --tsv" "$work/zt.expected" "$work/scan_cdecl.out"
}

# backups_of DB: the names of the backup folders in DB, one a line.
backups_of() { find "$1" -mindepth 1 -maxdepth 1 -name 'zt2019fix-backup-*' -printf '%f\n' | sort; }

# no_backup NAME DB WHAT: the database folder DB is there and holds no backup.
no_backup() {
  if [ -f "$2/qrvplyr.dat" ] && [ -z "$(backups_of "$2")" ]; then
    pass "$1 ($3)"
  else
    fail "$1" "$2: $(ls "$2" 2>&1 | tr '\n' ' ')"
  fi
}

# keep_player_files DB DIR: DIR := a copy of DB's player files as they are now.
keep_player_files() {
  mkdir -p "$2"
  find "$1" -mindepth 1 -maxdepth 1 -type f -iname 'qrvplyr.*' -exec cp {} "$2/" \;
}

# same_player_files NAME EXPECTED_DIR DIR: DIR's player files are exactly those in
# EXPECTED_DIR, byte for byte; there are a data file and an index among them.
same_player_files() {
  local want seen
  want=$(cd "$2" && find . -maxdepth 1 -type f -iname 'qrvplyr.*' | sort)
  seen=$(cd "$3" && find . -maxdepth 1 -type f -iname 'qrvplyr.*' | sort)
  if ! grep -qix './qrvplyr.dat' <<<"$want" || ! grep -qix './qrvplyr.idx' <<<"$want"; then
    fail "$1" "no player file to compare with in $2: $(echo $want)"
    return
  fi
  if [ "$want" != "$seen" ]; then
    fail "$1" "player files in $3: $(echo $seen), expected $(echo $want)"
    return
  fi
  local file
  for file in $want; do same_bytes "$1" "${file#./}" "$2/$file" "$3/$file"; done
}

suite_backup() {
  demo_game demo
  local zt=$game/Databases/zt2019 fantasy=$game/Databases/Fantasy
  export_records "$zt" "$work/zt.before"
  model zt2019 "$work/zt.before" "$work/zt.after" "matched 72 rules 72"
  keep_player_files "$zt" "$work/zt.files"
  # What the first correction is about to change, as qrvdb scan reports it.
  # The scan's report without its closing summary, which changes.txt does not carry.
  qrvdb scan --library=engine "$zt" | sed '$d' | sed 's/$/\r/' >"$work/zt.scan" ||
    fail backups "qrvdb scan of $zt failed"
  local started
  started=$(date +%s)

  # The first correction backs up, the rerun finds nothing to change, the database without
  # zt2019 players has nothing to back up.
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

  # A player file that another program holds without sharing cannot be read for the copy: the
  # command ends with the backup's message, before anything is written.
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
message zt2019fix | $M_BACKUP_FAILED | OK
dialog zt2019 v11 patch
exit 0
EOF
  same_player_files held "$work/held.files" "$zt"
  no_backup held "$zt" "no partial backup left"
}

# restore_refused NAME DB LINE: qrvdb restore DB must fail with exit 1, LINE on standard
# error and nothing on standard output.
restore_refused() {
  local status=0
  qrvdb restore "$2" >"$work/$1.stdout" 2>"$work/$1.stderr" || status=$?
  local said
  said=$(tr -d '\r' <"$work/$1.stderr")
  if [ "$status" = 1 ] && [ "$said" = "$3" ] && [ ! -s "$work/$1.stdout" ]; then
    pass "$1 (restore refused: $said)"
  else
    fail "$1" "restore gave exit $status and said: $said $(cat "$work/$1.stdout")"
  fi
}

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
      "qrvdb: Quorvathv11: the game or zt2019fix is running: close it first"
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
  said=$(tr -d '\r' <"$work/restore.out")
  if [ "$(cat "$work/restore.status")" = 0 ] &&
    [[ "$said" = "restored 2 player files from $zt\\${backup##*/} (taken "*"); the files it replaced are kept in $zt\\zt2019fix-backup-"* ]]; then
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

  # The stand-in library opens the restored files soundly, and the utility corrects them.
  qrvdb verify "$zt/qrvplyr" >"$work/verify.out" 2>&1
  echo $? >"$work/verify.status"
  said=$(tr -d '\r' <"$work/verify.out")
  if [ "$(cat "$work/verify.status")" = 0 ] && [ "$said" = "$zt/qrvplyr: sound, $(($(stat -c %s "$work/zt.before") / 664)) records" ]; then
    pass "restored files verify ($said)"
  else
    fail verify "exit $(cat "$work/verify.status"): $said"
  fi
  check_records restored "$zt" "$work/zt.before"
  cp "$E2E_DLL_STDCALL" "$game/ctreestd.dll"
  drive corrected <<EOF
start $game
next
click 1002
next
ok
next
click 1
next
EOF
  expect corrected <<EOF
dialog zt2019 v11 patch
message zt2019fix | $M_SUCCESS | OK
dialog zt2019 v11 patch
exit 0
EOF
  check_records corrected "$zt" "$work/zt.after"
}

# A name that is no suite fails here, before anything is set up.
if [ $# -ne 1 ] || ! declare -F "suite_$suite" >/dev/null; then
  echo "FAIL e2e.sh: no suite \"$suite\"; the suites are:" \
    $(declare -F | sed -n 's/^declare -f suite_//p')
  exit 1
fi
work=$E2E_WORK/$suite
rm -rf "$work"
mkdir -p "$work"

# Every Wine program of the suite, and the screenshots, use the build tree's X server.
if [ ! -s "$E2E_DISPLAY_FILE" ]; then
  echo "FAIL $suite: no X display in $E2E_DISPLAY_FILE (the build tree's X server is not running)"
  exit 1
fi
DISPLAY=$(cat "$E2E_DISPLAY_FILE")
export DISPLAY

# One wineserver for the whole run, and unmanaged windows: with no window manager on the X
# server, Wine would otherwise wait two seconds for one whenever a window is hidden. The
# server and Wine's own service processes outlive this script, so they are started with no
# tie to its output, which ctest waits on.
export WINEPREFIX=$E2E_WINE_PREFIX WINEDEBUG=-all WINEARCH=win32
wine_run --init </dev/null >/dev/null 2>&1
wineserver -p </dev/null >/dev/null 2>&1
wine_run reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1

"suite_$suite"
# A suite that passed no check tested nothing.
[ "$passes" -gt 0 ] || fail "$suite" "no check passed"
if [ "$failures" -ne 0 ]; then
  echo "$suite: $failures failed"
  exit 1
fi
