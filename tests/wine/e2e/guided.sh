# The e2e suite guided: qrvdb.exe without a command under Wine, its answers given through a
# pipe as a player would type them, in a game folder whose path has a blank in it, as most
# players' have ("C:\Games\Quorvath 11", on the Wine prefix's own C: drive, so that every
# path on the screens is one the suite chose, wherever the repository is cloned): the guided mode
# (QRVDB_GUIDED=1 stands for the window of its own that a double-click gives) in the demo game
# folder whose zt2019 database the utility has corrected, each kind of thing dropped on it, a
# start outside a game folder and from a prompt. Compares every screen line by line with what
# a correct run shows, checks that every line fits 79 columns and every screen 24 lines, and
# compares the player files' bytes. Sourced by e2e.sh over e2e/common.sh.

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
# same_text NAME WHAT FILE: FILE holds exactly standard input, line by line, but for the line
# ends at the end of either (the last screen waits on its last line, which has none).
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
# paragraph; a name whose blanks are written as | (a path the suite chose) is never broken.
wrap() {
  local line="" word
  for word in $1; do
    if [ -z "$line" ]; then line=$word
    elif [ $((${#line} + 1 + ${#word})) -le 79 ]; then line="$line $word"
    else printf '%s\n' "${line//|/ }"; line=$word; fi
  done
  printf '%s\n' "${line//|/ }"
}
# fits NAME: every line of $work/NAME.out fits 79 columns, and from one answer to the next (a
# question's end, where the player presses Enter, or a "Press Enter" line) at most 24 lines
# are written, so that nothing scrolls away unread in a console window of 80 by 25.
fits() {
  local said
  said=$(tr -d '\r' <"$work/$1.out" | awk '
    function answered() { if (screen > 24) { print "a screen of " screen " lines ends at: " piece; bad = 1 } screen = 0 }
    {
      line = $0
      while (match(line, /(and press Enter|alone: back\)|alone: N\)|stop here\)): /)) {
        piece = substr(line, 1, RSTART + RLENGTH - 1)
        if (length(piece) > 79) { print "wider than 79: " piece; bad = 1 }
        screen++; answered()
        line = substr(line, RSTART + RLENGTH)
      }
      if (line == "" && $0 != "") next
      piece = line
      if (length(line) > 79) { print "wider than 79: " line; bad = 1 }
      screen++
      if (line ~ /Press Enter to (go on|close this window)/) answered()
    }
    END { exit bad }')
  if [ $? = 0 ]; then pass "$1 (79 columns, 24 lines)"; else fail "$1" "$said"; fi
}

suite_guided() {
  guided_corrected_game || return
  guided_session
  guided_dropped
  guided_input_ended
  guided_elsewhere
  guided_prompt
  guided_dropped_others
  guided_dropped_database
  guided_commands
}

# A game folder as a player has it, at C:\Games\Quorvath 11: the utility, qrvdb.exe and the
# game's library beside the demo databases; zt2019 corrected once by the utility, which backed
# it up first.
guided_corrected_game() {
# The prefix's own C: drive, which Wine knows from its start (a drive letter linked in later is
# not seen by a Wine already running); what an earlier run left there goes first.
drive=$E2E_WINE_PREFIX/drive_c
rm -rf "${drive:?}/Games" "$drive/elsewhere" "$drive/Desktop" "$drive/notes.txt"
mkdir -p "$drive/Games/Quorvath 11"
game="$drive/Games/Quorvath 11"
Q='C:\Games\Quorvath 11'
Qw='C:\Games\Quorvath|11'  # the same, for wrap
cp "$E2E_EXE" "$game/zt2019fix.exe"
cp "$E2E_QRVDB" "$game/qrvdb.exe"
cp "$E2E_DLL_STDCALL" "$game/ctreestd.dll"
(cd "$game" && wine_run "$game/qrvdb.exe" demo .) >/dev/null
zt=$game/Databases/zt2019
keep "$zt" "$work/installed"
# The driver takes a folder without blanks: the game folder's short name, which the utility
# spells out in full again.
local short
short=$(wine_run cmd /c dir /x 'C:\Games' </dev/null 2>/dev/null | tr -d '\r' |
  awk '/ Quorvath 11$/ { print $(NF - 2) }')
correct_once correct "C:\\Games\\$short"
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
(cd "$game" && wine_run "$game/qrvdb.exe" scan 'Databases\League2020') >"$work/league.out" 2>&1
return 0
}

# The first screen: the databases, a line on their backups each, and the menu.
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
menu() {
  printf '%s\n' "What would you like to do?" "1) See what zt2019fix would change in a database" \
    "2) Restore a backup of a database" "3) Quit"
  printf 'Type 1, 2 or 3 and press Enter: '
}
which_database() {
  printf '\n'
  printf '%s\n' "Which database?" '1) .\Databases\Fantasy' '2) .\Databases\League2020' \
    '3) .\Databases\zt2019'
  printf 'Type 1 to 3 and press Enter (0 or Enter alone: back): '
}
restore_says() {
  wrap "The restore puts the player files of $1 back as the backup $2 holds them (taken $(taken "$2")). The player files there now are first kept as a backup of their own, so that restoring that backup undoes this restore. Close the game and zt2019fix before you go on."
}
# first_page FILE ROOM: the whole records of qrvdb scan's report FILE (its closing line left
# out) that fit ROOM lines, a record being a line and the lines led by blanks after it.
first_page() {
  tr -d '\r' <"$1" | sed '$d' | awk -v room="$2" '
    !/^ / { if (n + count > room) exit; for (i = 0; i < count; i++) print record[i]; n += count; count = 0 }
    { record[count++] = $0 }
    END { if (n + count <= room) for (i = 0; i < count; i++) print record[i] }'
}

# The player's session: a bad answer; what the utility would change in zt2019 (nothing: it is
# corrected) and in League2020 (a screen of it, then 0); the restore of zt2019's backup after a
# bad answer and a Y; and quit.
guided_session() {
printf '7\n1\n3\n\n1\n2\n0\n\n2\n3\n1\nx\ny\n\n3\n\n' >"$work/session.in"
QRVDB_GUIDED=1 talk session "$game"
exit_status session 0
kept=$(cd "$zt" && ls -d zt2019fix-backup-* | grep -vx "$backup")
{
  databases
  echo "    1 backup, taken $(taken "$backup")"
  echo
  menu
  echo "Please type a number from 1 to 3."
  printf 'Type 1, 2 or 3 and press Enter: '
  which_database
  echo
  echo 'What zt2019fix would change in .\Databases\zt2019 (nothing is changed now):'
  echo 'Nothing would change: the database is already corrected (72 records match).'
  printf '\nPress Enter to go on\n'
  databases
  echo "    1 backup, taken $(taken "$backup")"
  echo
  menu
  which_database
  echo
  echo 'What zt2019fix would change in .\Databases\League2020 (nothing is changed now):'
  tail -n 1 "$work/league.out" | tr -d '\r'
  echo
  first_page "$work/league.out" 18
  printf 'Press Enter for more (0 and Enter: stop here): \nPress Enter to go on\n'
  databases
  echo "    1 backup, taken $(taken "$backup")"
  echo
  menu
  which_database
  printf '\n'
  printf '%s\n' 'Which backup of .\Databases\zt2019?' "1) $backup"
  echo "    taken $(taken "$backup") before correcting 72 players; not checked yet"
  printf 'Type 1 and press Enter (0 or Enter alone: back): \n'
  restore_says '.\Databases\zt2019' "$backup"
  echo "Restore this backup? Type Y or N and press Enter (Enter alone: N): Please type Y or N."
  printf 'Restore this backup? Type Y or N and press Enter (Enter alone: N): \n'
  wrap "Restored the player files of .\\Databases\\zt2019 from $backup (taken $(taken "$backup")). The files it replaced are kept in the backup $kept: restoring it undoes this restore."
  echo "Close this window before you start the game or zt2019fix again."
  printf '\nPress Enter to go on\n'
  databases
  echo "    2 backups, the newest taken $(taken "$kept")"
  echo
  menu
  printf '\nPress Enter to close this window'
} >"$work/session.expected"
same_text session "the screens" "$work/session.out" <"$work/session.expected"
fits session
same_files session "zt2019 holds the player files of before the correction again" "$work/installed" "$zt"
same_files session "what the restore replaced is kept" "$work/corrected" "$zt/$kept"
}

# zt2019's backups dropped on qrvdb.exe: the one restored, which the folder holds already, says
# "already" before it describes a restore or asks anything; the one the restore kept is described and offered, and answered N,
# nothing changes.
guided_dropped() {
keep "$zt" "$work/restored"
printf '\n' >"$work/already.in"
QRVDB_GUIDED=1 talk already "$work" "$Q\\Databases\\zt2019\\$backup"
exit_status already 0
same_text already "the screen" "$work/already.out" <<EOF
qrvdb: a backup of a player database

Backup:   $backup
Database: $Q\\Databases\\zt2019
  taken $(taken "$backup") before correcting 72 players; checks out

$(wrap "The player files of $Qw\\Databases\\zt2019 are those of $backup already: restoring it would change nothing. Nothing was restored.")

Press Enter to close this window
EOF
fits already
printf 'n\n\n' >"$work/dropped.in"
QRVDB_GUIDED=1 talk dropped "$work" "$Q\\Databases\\zt2019\\$kept"
exit_status dropped 0
same_text dropped "the screen" "$work/dropped.out" <<EOF
qrvdb: a backup of a player database

Backup:   $kept
Database: $Q\\Databases\\zt2019
  taken $(taken "$kept") before restoring $backup;
  checks out

$(restore_says "$Qw\\Databases\\zt2019" "$kept")
Restore this backup? Type Y or N and press Enter (Enter alone: N): Nothing was restored.

Press Enter to close this window
EOF
fits dropped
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

# Outside a game folder: where to run it, in the window of its own.
guided_elsewhere() {
mkdir -p "$drive/elsewhere"
printf '\n' >"$work/elsewhere.in"
QRVDB_GUIDED=1 talk elsewhere "$drive/elsewhere"
exit_status elsewhere 1
same_text elsewhere "the screen" "$work/elsewhere.out" <<'EOF'
qrvdb: looks after the player databases of a game folder

This folder is not a game folder: it holds no baseball.ini.
  C:\elsewhere
Run qrvdb in the game folder, the one holding baseball.ini (copy qrvdb.exe
there and start it), or name that folder: qrvdb FOLDER.

Press Enter to close this window
EOF
}

# From a prompt (no QRVDB_GUIDED): qrvdb alone is the guided mode, as the help says, and
# ends without waiting; qrvdb FOLDER is what a drop of it is; an unknown command, the usage.
guided_prompt() {
printf '3\n' >"$work/prompt.in"
talk prompt "$game"
exit_status prompt 0
{ databases; echo "    2 backups, the newest taken $(taken "$kept")"; echo; menu; } >"$work/prompt.expected"
same_text prompt "the screen" "$work/prompt.out" <"$work/prompt.expected"
printf '3\n' >"$work/prompt_folder.in"
talk prompt_folder "$drive" "$Q"
exit_status prompt_folder 0
same_text prompt_folder "the screen" "$work/prompt_folder.out" <"$work/prompt.expected"
: >"$work/unknown.in"
talk unknown "$game" frobnicate
exit_status unknown 2
if grep -q '^usage: qrvdb COMMAND' "$work/unknown.err" && [ ! -s "$work/unknown.out" ]; then
  pass "unknown (the usage)"
else
  fail unknown "said: $(cat "$work/unknown.out" "$work/unknown.err")"
fi
}

# dropped NAME STATUS ARG...: ARG dropped on qrvdb.exe, answered with Enter; its exit status
# and that it fits; its screen is compared by the caller.
dropped() {
  local name=$1 status=$2
  shift 2
  printf '\n' >"$work/$name.in"
  QRVDB_GUIDED=1 talk "$name" "$work" "$@"
  exit_status "$name" "$status"
  fits "$name"
}

# What else players drop: a file, a backup cut short (holding a player file, as one may), a
# backup copied out of its database's folder, a database folder of version 10, two folders.
guided_dropped_others() {
printf 'notes\n' >"$drive/notes.txt"
dropped dropped_file 1 'C:\notes.txt'
same_text dropped_file "the screen" "$work/dropped_file.out" <<'EOF'
qrvdb: looks after the player databases of a game folder

This is a file, not a folder: qrvdb looks after folders.
  C:\notes.txt
Drop a backup folder (zt2019fix-backup-...), a database folder or the game
folder on qrvdb.exe, or start qrvdb.exe in the game folder.

Press Enter to close this window
EOF
local partial=zt2019fix-partial-20240101-000000
mkdir -p "$zt/$partial" && cp "$zt/qrvplyr.dat" "$zt/$partial/"
dropped partial 1 "$Q\\Databases\\zt2019\\$partial"
same_text partial "the screen" "$work/partial.out" <<EOF
qrvdb: looks after the player databases of a game folder

This is a backup that was cut short while zt2019fix or qrvdb took it: it is not
whole and cannot be restored. The next backup or restore of its database
removes it; you may delete it yourself.
  $Q\\Databases\\zt2019\\$partial
Drop a backup folder (zt2019fix-backup-...), a database folder or the game
folder on qrvdb.exe, or start qrvdb.exe in the game folder.

Press Enter to close this window
EOF
rm -rf "${zt:?}/$partial"
mkdir -p "$drive/Desktop/My backups" && cp -r "$zt/$backup" "$drive/Desktop/My backups/"
dropped away 0 "C:\\Desktop\\My backups\\$backup"
same_text away "the screen" "$work/away.out" <<EOF
qrvdb: a backup of a player database

Backup:   $backup
Database: C:\\Desktop\\My backups
  taken $(taken "$backup") before correcting 72 players; checks out

$(wrap "This backup is not in its database's folder: it was taken of zt2019 (version 11), $Qw\\Databases\\zt2019. qrvdb restores a backup only from inside its database's folder. Move this backup folder back into that folder, then drop it on qrvdb.exe again.")

Press Enter to close this window
EOF
dropped classic 0 "$Q\\Databases\\Classic10"
same_text classic "the screen" "$work/classic.out" <<EOF
qrvdb: the backups of a player database

Database: $Q\\Databases\\Classic10

This database is of version 10: zt2019fix lists only version 11 databases and
never changes this one, so it took no backup of it. There is nothing to restore
here.

Press Enter to close this window
EOF
dropped two 1 "$Q\\Databases\\zt2019" "$Q\\Databases\\Fantasy"
same_text two "the screen" "$work/two.out" <<'EOF'
qrvdb: looks after the player databases of a game folder

2 things were given to qrvdb at once; it looks after one folder at a time, and
did nothing. Drop one backup folder (zt2019fix-backup-...), one database folder
or the game folder on qrvdb.exe, or start qrvdb.exe in the game folder.

Press Enter to close this window
EOF
}

# The database folder zt2019 dropped on qrvdb.exe: its two backups listed once and offered;
# the one the restore kept chosen and answered N, nothing changes.
guided_dropped_database() {
printf '1\nn\n\n' >"$work/dropped_db.in"
QRVDB_GUIDED=1 talk dropped_db "$work" "$Q\\Databases\\zt2019"
exit_status dropped_db 0
same_text dropped_db "the screen" "$work/dropped_db.out" <<EOF
qrvdb: the backups of a player database

Database: $Q\\Databases\\zt2019

Which backup of this database?
1) $kept
    taken $(taken "$kept") before restoring
    $backup; not checked yet
2) $backup
    taken $(taken "$backup") before correcting 72 players; not checked yet
Type 1 to 2 and press Enter (0 or Enter alone: back): 
$(restore_says "$Qw\\Databases\\zt2019" "$kept")
Restore this backup? Type Y or N and press Enter (Enter alone: N): Nothing was restored.

Press Enter to close this window
EOF
fits dropped_db
same_files dropped_db "nothing restored after N" "$work/restored" "$zt"
}

# The commands that the readme has players type, in the game folder: their lines wrapped by
# the same rule, a folder name with a blank never broken; a mistyped folder and a legacy one
# in a player's words.
guided_commands() {
: >"$work/backups.in"
talk backups "$game" backups "$Q\\Databases\\zt2019"
exit_status backups 0
fits backups
same_text backups "the listing" "$work/backups.out" <<EOF
$kept  taken $(taken "$kept") before restoring
  $backup; not checked yet
$backup  taken $(taken "$backup") before correcting
  72 players; not checked yet
(each backup's files are read byte for byte when it is restored, or by
qrvdb backups --check)
EOF
: >"$work/nope.in"
talk nope "$game" scan 'Databases\Nope'
exit_status nope 1
same_text nope "the error" "$work/nope.err" <<'EOF'
qrvdb: Databases\Nope: there is no folder or player file of this name: check
  the name; qrvdb scan takes the game folder or a database folder, as
  .\Databases\zt2019
EOF
: >"$work/legacy.in"
talk legacy "$game" scan 'Databases\Legacy'
exit_status legacy 0
same_text legacy "the report" "$work/legacy.out" <<'EOF'
This database is of version 4: zt2019fix lists only version 11 databases and
  changes nothing here.
EOF
if [ ! -s "$work/legacy.err" ]; then pass "legacy (no error after it)"; else fail legacy "said: $(cat "$work/legacy.err")"; fi
}
