# The e2e suite backup_identity: what a backup is, told from its note and the disk, as a player
# meets it with qrvdb.exe and zt2019fix.exe: a restore killed just after its commit, finished
# over files changed since (also from a commit note as 1.1.0 wrote it); another install's
# backup and a moved game folder; a database folder that baseball.ini names in another
# spelling; a damaged note named older than the newest backup; a backup whose data file lost
# one byte, chosen in the guided mode. Compares what qrvdb says, and the bytes of the player
# files and the backups. Sourced by e2e.sh over e2e/common.sh.

suite_backup_identity() {
  identity_cut_short
  identity_finish_killed
  identity_old_commit
  identity_two_installs
  identity_folder_texts
  identity_clock_back
  identity_damaged_guided
}

# run NAME ARG...: qrvdb ARG... with its standard output in $work/NAME.out and its standard
# error in $work/NAME.err (CR LF removed, the lines that the tool wraps at 79 columns joined), its exit status in $work/NAME.status.
run() {
  local name=$1
  shift
  qrvdb "$@" >"$work/$name.raw_out" 2>"$work/$name.raw_err"
  echo $? >"$work/$name.status"
  unwrapped "$work/$name.raw_out" >"$work/$name.out"
  unwrapped "$work/$name.raw_err" >"$work/$name.err"
}

# said NAME STATUS OUT [ERR]: run NAME ended with STATUS, having written exactly OUT on
# standard output and ERR (default nothing) on standard error.
said() {
  local status out err
  status=$(cat "$work/$1.status")
  out=$(cat "$work/$1.out")
  err=$(cat "$work/$1.err")
  if [ "$status" = "$2" ] && [ "$out" = "$3" ] && [ "$err" = "${4:-}" ]; then
    pass "$1 (exit $2: $3${4:-})"
  else
    fail "$1" "exit $status, not $2; it said: $out$err"
    printf '  expected: %s%s\n' "$3" "${4:-}"
  fi
}

# corrected_game NAME: a demo game folder whose zt2019 database zt2019fix.exe has corrected
# once. Sets $game and $zt; $work/NAME.installed holds zt2019's player files as installed,
# $work/NAME.corrected as corrected; $backup is the name of the correction's backup.
corrected_game() {
  demo_game "$1"
  zt=$game/Databases/zt2019
  corrected_here "$1"
}

# corrected_here NAME: zt2019fix.exe run once on $game, correcting $zt, as corrected_game does.
corrected_here() {
  keep_player_files "$zt" "$work/$1.installed"
  correct_once "$1"
  expect "$1" <<EOF
dialog zt2019 v11 patch
message zt2019fix | $M_SUCCESS | OK
dialog zt2019 v11 patch
exit 0
EOF
  backup=$(backups_of "$zt")
  if [ "$(echo "$backup" | wc -w)" = 1 ]; then
    pass "$1 (one backup: $backup)"
  else
    fail "$1" "the backups of $zt: $(echo $backup)"
  fi
  keep_player_files "$zt" "$work/$1.corrected"
  same_player_files "$1 (the backup holds the files as installed)" "$work/$1.installed" "$zt/$backup"
}

# cut_short NAME: qrvdb restore $zt, ended just after its commit note is renamed into place:
# the player files are untouched, the note stands, and what it replaces is kept.
cut_short() {
  wine_run "$E2E_DRIVER" "$E2E_QRVDB" - >"$work/$1.out" 2>&1 <<EOF
kill-after-rename zt2019fix-restore-commit.txt $game restore $zt
EOF
  echo $? >"$work/$1.status"
  expect "$1" <<EOF
killed after the rename to zt2019fix-restore-commit.txt
EOF
  if [ -f "$zt/zt2019fix-restore-commit.txt" ] && [ ! -e "$zt/zt2019fix-restore-commit.new" ] &&
    [ "$(backups_of "$zt" | wc -l)" = 2 ]; then
    pass "$1 (the commit note stands, and the files it replaces are kept)"
  else
    fail "$1" "after the kill: $(ls "$zt" | tr '\n' ' ')"
  fi
  same_player_files "$1 (nothing replaced yet)" "$work/$2.corrected" "$zt"
}

# played DB: DB's player file as a season played leaves it: one byte of the game's own changed
# in its last record (by key), which no correction rule reads, the file sound (a player file
# made afresh by qrvdb from the records so changed).
played() {
  export_records "$1" "$work/played.records" >/dev/null
  python3 - "$work/played.records" <<'PY'
import sys
RECORD, GAME_BYTE = 664, 600
data = bytearray(open(sys.argv[1], "rb").read())
data[len(data) - RECORD + GAME_BYTE] ^= 0x5A
open(sys.argv[1], "wb").write(data)
PY
  rm -rf "$work/played"
  mkdir -p "$work/played"
  qrvdb create "$work/played/qrvplyr" >/dev/null && qrvdb load "$work/played/qrvplyr" "$work/played.records" >/dev/null ||
    fail played "qrvdb could not make the player file of a season played"
  cp "$work/played/qrvplyr.dat" "$work/played/qrvplyr.idx" "$1/"
}

# kind_of BACKUPFOLDER: the Kind line of its note.
kind_of() { tr -d '\r' <"$1/backup.txt" | sed -n 's/^Kind: //p'; }

# A restore killed just after its commit, a season played since: the next restore finishes,
# keeping what stood as a backup of the finish's kind, which the restore after it never takes.
identity_cut_short() {
  corrected_game cut
  cut_short cut_kill cut
  local kept
  kept=$(backups_of "$zt" | grep -vx "$backup")
  played "$zt"
  keep_player_files "$zt" "$work/cut.played"
  run cut_finish restore "$zt"
  local finished
  finished=$(backups_of "$zt" | grep -vx -e "$backup" -e "$kept")
  said cut_finish 0 "Finished the restore of $backup that was cut short: $zt holds its player files again; the player files as they were before it finished are kept in $zt\\$finished"
  same_player_files cut_finish "$work/cut.installed" "$zt"
  same_player_files "cut_finish (the season played is kept)" "$work/cut.played" "$zt/$finished"
  same_player_files "cut_finish (what the restore replaced is kept)" "$work/cut.corrected" "$zt/$kept"
  if [ "$(kind_of "$zt/$finished")" = "kept by a finish" ] &&
    [ "$(kind_of "$zt/$kept")" = "kept by a restore" ] && [ "$(kind_of "$zt/$backup")" = correction ]; then
    pass "cut_finish (Kind: kept by a finish, kept by a restore, correction)"
  else
    fail cut_finish "kinds: $(kind_of "$zt/$finished"), $(kind_of "$zt/$kept"), $(kind_of "$zt/$backup")"
  fi
  run cut_again restore "$zt"
  said cut_again 0 "$zt holds the player files of $backup already: nothing was restored"
  same_player_files cut_again "$work/cut.installed" "$zt"
  if [ "$(backups_of "$zt" | wc -l)" = 3 ]; then
    pass "cut_again (nothing more kept)"
  else
    fail cut_again "backups: $(backups_of "$zt" | tr '\n' ' ')"
  fi
}

# The same cut and season, and the finish killed in its turn, just after it put the first file
# back: the season stays kept whole, and the next restore finishes, keeping what stands then
# (the file put back and the season's index) before it goes on; the restore after it again
# takes none of the kept backups.
identity_finish_killed() {
  corrected_game refinish
  cut_short refinish_kill refinish
  local kept
  kept=$(backups_of "$zt" | grep -vx "$backup")
  played "$zt"
  keep_player_files "$zt" "$work/refinish.played"
  wine_run "$E2E_DRIVER" "$E2E_QRVDB" - >"$work/refinish_cut.out" 2>&1 <<EOF
kill-after-rename qrvplyr.dat $game restore $zt
EOF
  echo $? >"$work/refinish_cut.status"
  expect refinish_cut <<EOF
killed after the rename to qrvplyr.dat
EOF
  local first
  first=$(new_backup "$zt" "$backup" "$kept")
  same_player_files "refinish_cut (the season kept whole)" "$work/refinish.played" "$zt/$first"
  same_bytes refinish_cut "qrvplyr.dat put back" "$work/refinish.installed/qrvplyr.dat" "$zt/qrvplyr.dat"
  if [ -f "$zt/zt2019fix-restore-commit.txt" ] && [ "$(kind_of "$zt/$first")" = "kept by a finish" ]; then
    pass "refinish_cut (the commit note stands; $first is kept by a finish)"
  else
    fail refinish_cut "after the kill: $(ls "$zt" | tr '\n' ' ')"
  fi
  run refinish restore "$zt"
  local second
  second=$(new_backup "$zt" "$backup" "$kept" "$first")
  said refinish 0 "Finished the restore of $backup that was cut short: $zt holds its player files again; the player files as they were before it finished are kept in $zt\\$second"
  same_player_files refinish "$work/refinish.installed" "$zt"
  same_bytes "refinish (what stood is kept)" "qrvplyr.dat" "$work/refinish.installed/qrvplyr.dat" "$zt/$second/qrvplyr.dat"
  same_bytes "refinish (what stood is kept)" "qrvplyr.idx" "$work/refinish.played/qrvplyr.idx" "$zt/$second/qrvplyr.idx"
  run refinish_again restore "$zt"
  said refinish_again 0 "$zt holds the player files of $backup already: nothing was restored"
  same_player_files refinish_again "$work/refinish.installed" "$zt"
}

# The same cut, then the commit note as 1.1.0 wrote it (its File: lines without a SHA-256, no
# Replaced: lines), and a season played: the finish cannot prove that nothing changed, so it
# keeps every player file first.
identity_old_commit() {
  corrected_game old
  cut_short old_kill old
  local kept
  kept=$(backups_of "$zt" | grep -vx "$backup")
  python3 - "$zt/zt2019fix-restore-commit.txt" <<'PY'
import sys
path = sys.argv[1]
lines = open(path, "rb").read().split(b"\r\n")
old = [line.split(b", SHA256 ")[0] for line in lines if not line.startswith(b"Replaced: ")]
open(path, "wb").write(b"\r\n".join(old))
PY
  if tr -d '\r' <"$zt/zt2019fix-restore-commit.txt" | grep -qx "File: qrvplyr.dat" &&
    ! grep -q "SHA256\|^Replaced: " "$zt/zt2019fix-restore-commit.txt"; then
    pass "old_commit (the commit note as 1.1.0 wrote it)"
  else
    fail old_commit "the note: $(cat "$zt/zt2019fix-restore-commit.txt")"
  fi
  played "$zt"
  keep_player_files "$zt" "$work/old.played"
  run old_finish restore "$zt"
  local finished
  finished=$(backups_of "$zt" | grep -vx -e "$backup" -e "$kept")
  said old_finish 0 "Finished the restore of $backup that was cut short: $zt holds its player files again; the player files as they were before it finished are kept in $zt\\$finished"
  same_player_files old_finish "$work/old.installed" "$zt"
  same_player_files "old_finish (the season played is kept)" "$work/old.played" "$zt/$finished"
  if [ "$(kind_of "$zt/$finished")" = "kept by a finish" ] &&
    (cd "$zt/$finished" && sha256sum --quiet -c SHA256SUMS); then
    pass "old_finish (a whole backup of its own kind: $finished)"
  else
    fail old_finish "$finished: $(cat "$zt/$finished/backup.txt")"
  fi
}
# windows PATH: the Windows form of the Unix path PATH, as Wine's drive Z: gives it.
windows() { printf 'Z:%s' "${1//\//\\}"; }
# taken NAME: the time in the backup folder name NAME, as qrvdb writes times.
taken() { sed -E 's/^zt2019fix-backup-(....)(..)(..)-(..)(..)(..).*/\1-\2-\3 \4:\5:\6/' <<<"$1"; }
# changed_of BACKUPFOLDER: the Players changed of its note.
changed_of() { tr -d '\r' <"$1/backup.txt" | sed -n 's/^Players changed: //p'; }
# new_backup DB OLD...: the one backup folder of DB not among OLD.
new_backup() {
  local db=$1
  shift
  backups_of "$db" | grep -vxF "$(printf '%s\n' "$@")"
}

# Two installs, each corrected by zt2019fix.exe; the second's backup copied into the first's
# zt2019 folder is that install's, told by its place: listed as taken there, passed over by a
# plain restore, restored when named. And the second game folder moved: its own backups are
# then all taken elsewhere, which a plain restore says, naming the newest and how to restore it.
identity_two_installs() {
  corrected_game first
  local first_zt=$zt first_backup=$backup corrected_at
  corrected_at=$(date +%s)
  # The second install's players differ from the first's by one byte.
  demo_game second
  zt=$game/Databases/zt2019
  played "$zt"
  # Backups are named by the second they are taken in: the second's comes in a later one.
  while [ "$(date +%s)" -le "$corrected_at" ]; do sleep 0.1; done
  corrected_here second
  local second_game=$game second_zt=$zt second_backup=$backup
  if [ "$first_backup" = "$second_backup" ]; then
    fail two_installs "both backups are named $first_backup"
    return
  fi
  cp -r "$second_zt/$second_backup" "$first_zt/"
  local second_place
  second_place=$(windows "$second_zt")

  run two_list backups "$first_zt"
  said two_list 0 "$second_backup  taken $(taken "$second_backup") before correcting $(changed_of "$second_zt/$second_backup") players; taken at $second_place; not checked yet
$first_backup  taken $(taken "$first_backup") before correcting $(changed_of "$first_zt/$first_backup") players; not checked yet
(each backup's files are read byte for byte when it is restored, or by
qrvdb backups --check)"

  run two_plain restore "$first_zt"
  local kept
  kept=$(new_backup "$first_zt" "$first_backup" "$second_backup")
  said two_plain 0 "Restored the player files of $first_zt from $first_backup (taken $(taken "$first_backup")). The files it replaced are kept in the backup $kept: restoring it undoes this restore."
  same_player_files two_plain "$work/first.installed" "$first_zt"

  run two_named restore "$first_zt" "$second_backup"
  local kept_again
  kept_again=$(new_backup "$first_zt" "$first_backup" "$second_backup" "$kept")
  said two_named 0 "Restored the player files of $first_zt from $second_backup (taken $(taken "$second_backup") at $second_place). The files it replaced are kept in the backup $kept_again: restoring it undoes this restore."
  same_player_files two_named "$work/second.installed" "$first_zt"
  same_player_files "two_named (what it replaced is kept)" "$work/first.installed" "$first_zt/$kept_again"

  # The second game folder moved.
  local moved=$work/moved
  cp -a "$second_game" "$moved"
  local moved_zt=$moved/Databases/zt2019
  run moved_plain restore "$moved_zt"
  said moved_plain 1 "" "qrvdb: $moved_zt: holds no backup taken before a correction here; the newest, $second_backup, was taken at $second_place: to restore it, run qrvdb restore \"$moved_zt\" $second_backup"
  same_player_files moved_plain "$work/second.corrected" "$moved_zt"
  run moved_named restore "$moved_zt" "$second_backup"
  kept=$(new_backup "$moved_zt" "$second_backup")
  said moved_named 0 "Restored the player files of $moved_zt from $second_backup (taken $(taken "$second_backup") at $second_place). The files it replaced are kept in the backup $kept: restoring it undoes this restore."
  same_player_files moved_named "$work/second.installed" "$moved_zt"
  same_player_files "moved_named (the second install untouched)" "$work/second.corrected" "$second_zt"
}
# A database folder that baseball.ini names otherwise than its folder lists it: with a trailing
# dot, in another case, by its short (8.3) name as Wine makes one, and with a non-ASCII letter
# in another case (the settings in the ANSI code page, Windows-1252 here). zt2019fix.exe backs
# it up and corrects it; qrvdb restore given the folder's own name takes that backup as this
# database's and puts the files back.
identity_folder_texts() {
  folder_text dot zt2019 'zt2019.'
  folder_text case zt2019 'ZT2019'
  folder_text short 'Season Two Thousand Nineteen' SHORT
  folder_text accents 'Ligué' $'LIGU\xc9'
}

# folder_text NAME FOLDER TEXT: the demo's zt2019 database as Databases\FOLDER, which
# baseball.ini names Databases\TEXT (SHORT: its short name).
folder_text() {
  local name=$1 folder=$2 text=$3
  demo_game "$name"
  [ "$folder" = zt2019 ] || mv "$game/Databases/zt2019" "$game/Databases/$folder"
  zt=$game/Databases/$folder
  if [ "$text" = SHORT ]; then
    text=$(wine_run winepath -s "$(windows "$zt")" | tr -d '\r')
    text=${text##*\\}
    if [ -z "$text" ] || [ "$text" = "$folder" ]; then
      fail "$name" "Wine gave no short name for $folder: \"$text\""
      return
    fi
  fi
  printf 'PlayerPath1=.\\Databases\\%s\n' "$text" | settings
  corrected_here "$name"
  [ -n "$backup" ] || return
  local note
  note=$(tr -d '\r' <"$zt/$backup/backup.txt" | sed -n 's/^Database name: //p' | iconv -f CP1252 -t UTF-8)
  if [ "$note" = "$folder" ]; then
    pass "$name (the note names the folder as it is listed: $note, for the text $(iconv -f CP1252 -t UTF-8 <<<"$text"))"
  else
    fail "$name" "the note names $note"
  fi
  (cd "$game" && run "${name}_restore" restore "Databases\\$folder")
  # qrvdb writes folder names in the code page of Windows' ANSI texts, Windows-1252 here.
  iconv -f CP1252 -t UTF-8 "$work/${name}_restore.out" >"$work/${name}_restore.utf8" &&
    mv "$work/${name}_restore.utf8" "$work/${name}_restore.out"
  local kept
  kept=$(new_backup "$zt" "$backup")
  said "${name}_restore" 0 "Restored the player files of Databases\\$folder from $backup (taken $(taken "$backup")). The files it replaced are kept in the backup $kept: restoring it undoes this restore."
  same_player_files "${name}_restore" "$work/$name.installed" "$zt"
}
# The clock set back: a backup folder named older than the newest sound backup, whose note was
# torn in half. It may be the newest, so a plain restore stops and names it, changing nothing;
# the sound backup named is restored.
identity_clock_back() {
  corrected_game clock
  local torn=zt2019fix-backup-20000101-000000
  cp -r "$zt/$backup" "$zt/$torn"
  head -c "$(($(stat -c %s "$zt/$torn/backup.txt") / 2))" "$zt/$backup/backup.txt" >"$zt/$torn/backup.txt"
  keep_player_files "$zt/$torn" "$work/torn.files"
  cp "$zt/$torn/backup.txt" "$work/torn.note"

  run clock_list backups "$zt"
  said clock_list 0 "$backup  taken $(taken "$backup") before correcting $(changed_of "$zt/$backup") players; not checked yet
$torn  does not check out: backup.txt: damaged
(each backup's files are read byte for byte when it is restored, or by
qrvdb backups --check)"
  run clock_plain restore "$zt"
  said clock_plain 1 "" "qrvdb: $zt\\$torn\\backup.txt: damaged: this backup may be the newest, so none is taken without a name; name the one to restore (qrvdb backups lists them), or move this one out of the database folder; nothing was restored"
  same_player_files clock_plain "$work/clock.corrected" "$zt"
  if [ "$(backups_of "$zt" | wc -l)" = 2 ]; then
    pass "clock_plain (nothing kept)"
  else
    fail clock_plain "backups: $(backups_of "$zt" | tr '\n' ' ')"
  fi

  run clock_named restore "$zt" "$backup"
  local kept
  kept=$(new_backup "$zt" "$backup" "$torn")
  said clock_named 0 "Restored the player files of $zt from $backup (taken $(taken "$backup")). The files it replaced are kept in the backup $kept: restoring it undoes this restore."
  same_player_files clock_named "$work/clock.installed" "$zt"
  same_player_files "clock_named (what it replaced is kept)" "$work/clock.corrected" "$zt/$kept"
  same_player_files "clock_named (the torn backup left as it was)" "$work/torn.files" "$zt/$torn"
  same_bytes clock_named "the torn note left as it was" "$work/torn.note" "$zt/$torn/backup.txt"
}
# One byte of the backup's data file overwritten, its length kept: the guided mode's first
# screen reads only notes and lengths, so it says "not checked yet" (never "checks out");
# chosen, the backup is read whole and refused before the question with its true cause, and
# nothing changes.
identity_damaged_guided() {
  corrected_game guided
  python3 - "$zt/$backup/qrvplyr.dat" <<'PY'
import sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
data[len(data) // 2] ^= 0xFF
open(path, "wb").write(data)
PY
  keep_player_files "$zt/$backup" "$work/damaged.files"
  # Restore, zt2019, its backup; Enter to go on, then quit.
  printf '2\n3\n1\n\n3\n\n' >"$work/guided.in"
  (cd "$game" && QRVDB_GUIDED=1 wine_run "$E2E_QRVDB") <"$work/guided.in" >"$work/guided.raw" \
    2>"$work/guided.err"
  echo $? >"$work/guided.status"
  tr -d '\r' <"$work/guided.raw" >"$work/guided.out"
  local menu='What would you like to do?
1) See what zt2019fix would change in a database
2) Restore a backup of a database
3) Quit
Type 1, 2 or 3 and press Enter: '
  local described="taken $(taken "$backup") before correcting 72 players; not checked yet"
  local databases="qrvdb: the player databases of this game folder

1) .\Databases\Fantasy
    no backup
2) .\Databases\League2020
    no backup
3) .\Databases\zt2019
    1 backup, taken $(taken "$backup")
"
  printf '%s' "$databases
${menu}
Which database?
1) .\Databases\Fantasy
2) .\Databases\League2020
3) .\Databases\zt2019
Type 1 to 3 and press Enter (0 or Enter alone: back): 
Which backup of .\Databases\zt2019?
1) $backup
    $described
Type 1 and press Enter (0 or Enter alone: back): 
The backup $backup does not check out (qrvplyr.dat:
different contents (its SHA-256 is not the one in SHA256SUMS)). It cannot be
restored. Choose another backup, or copy its qrvplyr.* files back by hand only
if you know they are whole.

Press Enter to go on
$databases
${menu}
Press Enter to close this window" >"$work/guided.want"
  if [ "$(cat "$work/guided.status")" = 1 ] && [ ! -s "$work/guided.err" ] &&
    diff -u "$work/guided.want" "$work/guided.out" >"$work/guided.diff"; then
    pass "guided (not checked yet, then refused before the question: different contents; exit 1)"
  else
    fail guided "exit $(cat "$work/guided.status") $(cat "$work/guided.err"); the screens (- expected, + seen):"
    cat "$work/guided.diff"
  fi
  if ! grep -q "checks out\|Restore this backup?" "$work/guided.out"; then
    pass "guided (never \"checks out\", no restore question)"
  else
    fail guided "the screens say \"checks out\" or ask to restore"
  fi
  same_player_files "guided (nothing restored)" "$work/guided.corrected" "$zt"
  same_player_files "guided (the backup left as it was)" "$work/damaged.files" "$zt/$backup"
  if [ "$(backups_of "$zt")" = "$backup" ]; then
    pass "guided (nothing kept)"
  else
    fail guided "backups: $(backups_of "$zt" | tr '\n' ' ')"
  fi
}
