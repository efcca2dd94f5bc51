# The helpers every suite of e2e.sh shares: the utility's texts, game folders, the driver,
# the checks and their counts. Sourced by e2e.sh once it has set its options and $suite; the
# helpers use $work, the suite's own folder, as they run. Each suite is SUITE.sh beside this.

# The utility's texts, exactly as the user sees them.
M_NOT_GAME_FOLDER='ERROR:  This program must be started from within the QRV v11 game folder.'
M_RUNNING='Quorvath or this utility is already running'
M_NO_DLL='Unable to load database DLL'
M_NO_MATCH='No matching players found -- the selected database does not appear to be based on the zt2019 Season'
M_SUCCESS='The corrected ratings have been applied successfully.'
M_WRONG_VERSION='The selected database is not in version 11 format.'
M_OPEN_FAILED='Unable to open QRVPLYR file'
M_OPEN_IN_USE="$M_OPEN_FAILED\\nThe player file is open in another program: close the game, qrvdb and any program that uses it, then make the corrections again."
M_OPEN_CANNOT_WRITE="$M_OPEN_FAILED\\nA player file, or the journal that the library writes beside it, cannot be written or made (it is read-only, or a folder stands in its place): put that right, then make the corrections again."
# rewrite_refused PLAYER CAUSE BACKUP: the message of a rewrite refused for CAUSE, with the
# backup BACKUP that holds the player files as they were.
rewrite_refused() {
  printf '%s' "Attempt to update player ($1) failed -- aborting update process\\n$2 The backup $3 holds the player files as they were before. Making the corrections again finishes them; restoring the backup undoes them."
}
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

# correct_once NAME [FOLDER]: drive NAME with the script of one correction of the database that
# the utility preselects: start it in FOLDER (default $game), make the corrections, OK the
# message, press Finished.
correct_once() {
  drive "$1" <<EOF
start ${2:-$game}
next
click 1002
next
ok
next
click 1
next
EOF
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

# restore_refused NAME DB LINE: qrvdb restore DB must fail with exit 1, LINE on standard
# error and nothing on standard output.
# unwrapped [FILE]: the lines of FILE (standard input without one), CR LF ends taken off, with
# every line that qrvdb wrapped into 79 columns joined again: a line led by blanks continues
# the one before it, right after a \ or / where a path was broken, or right after it when led by
# four blanks (the rest of a path, which a name longer than a line cuts anywhere), else after
# one blank.
unwrapped() {
  tr -d '\r' <"${1:-/dev/stdin}" | awk '
    NR > 1 && /^ / {
      deep = /^    /
      sub(/^ +/, "")
      line = line ((deep || line ~ /[\\\/]$/) ? "" : " ") $0
      next
    }
    NR > 1 { print line }
    { line = $0 }
    END { if (NR > 0) print line }'
}

restore_refused() {
  local status=0
  qrvdb restore "$2" >"$work/$1.stdout" 2>"$work/$1.stderr" || status=$?
  local said
  said=$(unwrapped "$work/$1.stderr")
  if [ "$status" = 1 ] && [ "$said" = "$3" ] && [ ! -s "$work/$1.stdout" ]; then
    pass "$1 (restore refused: $said)"
  else
    fail "$1" "restore gave exit $status and said: $said $(cat "$work/$1.stdout")"
  fi
}
