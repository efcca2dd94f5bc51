# The e2e suite guided: qrvdb.exe without a command under Wine, its answers given through a
# pipe as a player would type them: the guided mode (QRVDB_GUIDED=1, since a prompt's console
# is shared) in a demo game folder whose zt2019 database the utility has corrected, a backup
# folder, a file and a database folder dropped on it, and a start outside a game folder.
# Compares every screen, and the player files' bytes, with what a correct run gives. Sourced by
# e2e.sh over e2e/common.sh.

# windows PATH: the Windows form of the Unix path PATH, as Wine's drive Z: gives it.
windows() { printf 'Z:%s' "${1//\//\\}"; }
# taken NAME: the time in the backup folder name NAME, as the tool writes times.
taken() { sed -E 's/^zt2019fix-backup-(....)(..)(..)-(..)(..)(..).*/\1-\2-\3 \4:\5:\6/' <<<"$1"; }
# talk NAME FOLDER ARG...: qrvdb.exe of the game folder run in the working folder FOLDER with
# standard input from $work/NAME.in; its standard output goes to $work/NAME.out, its standard
# error (CR LF removed) to $work/NAME.err, its exit status to $work/NAME.status.
talk() {
  local name=$1 folder=$2
  shift 2
  (cd "$folder" && wine_run "$game/qrvdb.exe" "$@") <"$work/$name.in" >"$work/$name.out" \
    2>"$work/$name.raw_err"
  echo $? >"$work/$name.status"
  tr -d '\r' <"$work/$name.raw_err" >"$work/$name.err"
}
# same_text NAME WHAT FILE: FILE holds exactly standard input, but for the line ends at the
# end of either (the last screen waits on its last line, which has none).
same_text() {
  printf '%s' "$(cat)" >"$work/$1.want"
  printf '%s' "$(cat "$3")" >"$work/$1.seen"
  if diff -u "$work/$1.want" "$work/$1.seen" >"$work/$1.diff"; then
    pass "$1 ($2)"
  else
    fail "$1" "$2 differs (- expected, + seen):"
    cat "$work/$1.diff"
  fi
}
# exit_status NAME EXPECTED
exit_status() {
  local seen
  seen=$(cat "$work/$1.status")
  if [ "$seen" = "$2" ]; then pass "$1 (exit $2)"; else fail "$1" "exit $seen, not $2: $(cat "$work/$1.err")"; fi
}
# same_files NAME WHAT A B: the player files qrvplyr.dat and .idx of the folders A and B agree.
same_files() {
  if cmp -s "$3/qrvplyr.dat" "$4/qrvplyr.dat" && cmp -s "$3/qrvplyr.idx" "$4/qrvplyr.idx"; then
    pass "$1 ($2)"
  else
    fail "$1" "$2: the player files of $4 differ from those of $3"
  fi
}
keep() { mkdir -p "$2" && cp "$1"/qrvplyr.* "$2/"; }
# wrap TEXT: TEXT broken at blanks into lines of at most 79 columns, as the screens break a
# paragraph (a backup's name, "-2" and all, moves the breaks).
wrap() {
  local line="" word
  for word in $1; do
    if [ -z "$line" ]; then line=$word
    elif [ $((${#line} + 1 + ${#word})) -le 79 ]; then line="$line $word"
    else printf '%s\n' "$line"; line=$word; fi
  done
  printf '%s' "$line"
}

suite_guided() {
  guided_corrected_game || return
  guided_session
  guided_dropped
  guided_input_ended
  guided_elsewhere
  guided_dropped_file
  guided_dropped_database
}

# A game folder as a player has it: the utility, qrvdb.exe and the game's library beside the
# demo databases; zt2019 corrected once by the utility, which backed it up first.
guided_corrected_game() {
game=$work/game
mkdir -p "$game"
cp "$E2E_EXE" "$game/zt2019fix.exe"
cp "$E2E_QRVDB" "$game/qrvdb.exe"
cp "$E2E_DLL_STDCALL" "$game/ctreestd.dll"
wine_run "$game/qrvdb.exe" demo "$game" >/dev/null
zt=$game/Databases/zt2019
keep "$zt" "$work/installed"
correct_once correct
same_text correct "the utility's run" "$work/correct.out" <<'EOF'
dialog zt2019 v11 patch
message zt2019fix | The corrected ratings have been applied successfully. | OK
dialog zt2019 v11 patch
exit 0
EOF
backup=$(cd "$zt" && ls -d zt2019fix-backup-* 2>/dev/null)
if [ "$(wc -w <<<"$backup")" != 1 ]; then
  fail correct "the backups of zt2019 after the correction: $(echo $backup)"
  return 1
fi
keep "$zt" "$work/corrected"
(cd "$game" && wine_run "$game/qrvdb.exe" scan 'Databases\zt2019') >"$work/scan.out" 2>&1
return 0  # only a missing backup stops the suite; the session compares the scan
}

# The player's session: a bad answer, the changes the utility would make in zt2019, the restore
# of its backup after a bad answer and a Y, and quit.
guided_session() {
printf '7\n1\n3\n2\n3\n1\nx\ny\n\n3\n\n' >"$work/session.in"
QRVDB_GUIDED=1 talk session "$game"
exit_status session 0
kept=$(cd "$zt" && ls -d zt2019fix-backup-* | grep -vx "$backup")
databases() {
  cat <<EOF
qrvdb: the player databases of this game folder

1) .\\Databases\\Fantasy
    no backup
2) .\\Databases\\League2020
    no backup
3) .\\Databases\\zt2019
EOF
}
# described INDENT: how the screens list the utility's backup, its lines led by INDENT: by its
# note and lengths, so not checked yet.
described() {
  printf '%s%s\n' "$1" "taken $(taken "$backup") before correcting 72 players; not checked yet"
}
menu() {
  printf '%s\n' "What would you like to do?" "1) See what zt2019fix would change in a database" \
    "2) Restore a backup of a database" "3) Quit"
  printf 'Type 1, 2 or 3 and press Enter: '
}
{
  databases
  echo "    $backup"
  described '      '
  echo
  menu
  echo "Please type a number from 1 to 3."
  printf 'Type 1, 2 or 3 and press Enter: '
  printf 'Which database? Type its number (1 to 3) and press Enter: \n'
  echo 'What zt2019fix would change in .\Databases\zt2019 (nothing is changed now):'
  cat "$work/scan.out"
  echo
  menu
  printf 'Which database? Type its number (1 to 3) and press Enter: \n'
  printf '%s\n' 'Which backup of .\Databases\zt2019?' "1) $backup"
  described '    '
  cat <<EOF
Type 1 and press Enter: 
The restore puts the player files of .\\Databases\\zt2019 back as the backup
$backup holds them (taken $(taken "$backup")). The
player files there now are first kept as a backup of their own, so that
restoring that backup undoes this restore. Close the game and zt2019fix before
you go on.
Restore this backup? Type Y or N and press Enter: Please type Y or N.
Restore this backup? Type Y or N and press Enter: 
$(wrap "Restored 2 player files of .\\Databases\\zt2019 from $backup (taken $(taken "$backup")). The files it replaced are kept in the backup $kept: restoring it undoes this restore.")
Close this window before you start the game or zt2019fix again.

Press Enter to go on
EOF
  databases
  cat <<EOF
    $kept
      taken $(taken "$kept") before restoring
      $backup; not checked yet
    $backup
EOF
  described '      '
  echo
  menu
  printf '\nPress Enter to close this window'
} >"$work/session.expected"
same_text session "the screens" "$work/session.out" <"$work/session.expected"
same_files session "zt2019 holds the player files of before the correction again" "$work/installed" "$zt"
same_files session "what the restore replaced is kept" "$work/corrected" "$zt/$kept"
}

# The utility's backup dropped on qrvdb.exe, answered N: described, and nothing changes. The
# paragraph on what the restore does is broken into lines by the length of the game folder's
# path: its words are compared.
guided_dropped() {
keep "$zt" "$work/restored"
printf 'n\n\n' >"$work/dropped.in"
talk dropped "$work" "$(windows "$zt/$backup")"
exit_status dropped 0
tr '\n' ' ' <"$work/dropped.out" >"$work/dropped.words"
same_text dropped "the screen" "$work/dropped.words" <<EOF
qrvdb: a backup of a player database  Backup:   $backup Database: $(windows "$zt")   taken $(taken "$backup") before correcting 72 players; checks out  The restore puts the player files of $(windows "$zt") back as the backup $backup holds them (taken $(taken "$backup")). The player files there now are first kept as a backup of their own, so that restoring that backup undoes this restore. Close the game and zt2019fix before you go on. Restore this backup? Type Y or N and press Enter: Nothing was restored.  Press Enter to close this window
EOF
same_files dropped "nothing restored after N" "$work/restored" "$zt"
}

# The input ends at the restore's question: nothing changes, and nothing waits.
guided_input_ended() {
printf '2\n3\n1\n' >"$work/ended.in"
QRVDB_GUIDED=1 talk ended "$game"
exit_status ended 1
if [ "$(tail -c 61 "$work/ended.out")" = $'\nThe input ended: qrvdb stops here and changes nothing more.' ]; then
  pass "ended (the input's end said)"
else
  fail ended "the screens end in: $(tail -n 3 "$work/ended.out")"
fi
same_files ended "nothing restored" "$work/restored" "$zt"
}

# Outside a game folder; and from a prompt without QRVDB_GUIDED, the usage.
guided_elsewhere() {
mkdir -p "$work/elsewhere"
printf '\n' >"$work/elsewhere.in"
QRVDB_GUIDED=1 talk elsewhere "$work/elsewhere"
exit_status elsewhere 1
same_text elsewhere "the screen" "$work/elsewhere.out" <<EOF
qrvdb: looks after the player databases of a game folder

This folder is not a game folder: it holds no baseball.ini.
  $(windows "$work/elsewhere")
Copy qrvdb.exe into the game folder, the one holding baseball.ini, and start it
there.

Press Enter to close this window
EOF
: >"$work/prompt.in"
talk prompt "$game"
exit_status prompt 2
}

# says NAME WANT...: the screens of NAME, their line ends as blanks, hold each WANT.
says() {
  local name=$1 words want
  shift
  words=$(tr '\n' ' ' <"$work/$name.out")
  for want in "$@"; do
    if [[ "$words" != *"$want"* ]]; then
      fail "$name" "the screen does not say: $want"
      cat "$work/$name.out"
      return
    fi
  done
  pass "$name (the screen)"
}

# A file dropped on qrvdb.exe (a console of its own, as a drop gives): a plain message and the
# wait, never the usage.
guided_dropped_file() {
printf 'notes\n' >"$work/notes.txt"
printf '\n' >"$work/dropped_file.in"
QRVDB_GUIDED=1 talk dropped_file "$work" "$(windows "$work/notes.txt")"
exit_status dropped_file 1
says dropped_file "This is a file, not a folder: qrvdb looks after folders." \
  "Drop a backup folder (zt2019fix-backup-...), a database folder or the game folder on" \
  "Press Enter to close this window"
}

# The database folder zt2019 dropped on qrvdb.exe: its two backups listed and offered; answered
# N, nothing changes.
guided_dropped_database() {
printf '1\nn\n\n' >"$work/dropped_db.in"
QRVDB_GUIDED=1 talk dropped_db "$work" "$(windows "$zt")"
exit_status dropped_db 0
says dropped_db "qrvdb: the backups of a player database" "$kept" "$backup" \
  "Which backup of this database?" "Type its number (1 to 2) and press Enter:" \
  "Close the game and zt2019fix before you go on." \
  "Restore this backup? Type Y or N and press Enter: Nothing was restored." \
  "Press Enter to close this window"
same_files dropped_db "nothing restored after N" "$work/restored" "$zt"
}
