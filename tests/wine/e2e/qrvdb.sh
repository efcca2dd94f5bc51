# The e2e suite qrvdb: qrvdb.exe as a player uses it in the game folder.
# Sourced by e2e.sh over e2e/common.sh.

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

suite_qrvdb() {
  # qrvdb.exe as a player uses it: copied into the game folder, beside the game's library.
  demo_game game
  cp "$E2E_QRVDB" "$game/qrvdb.exe"
  local zt=$game/Databases/zt2019 league=$game/Databases/League2020
  local nowhere=$work/nowhere  # a working folder without a ctreestd.dll
  mkdir -p "$nowhere"
  qrvdb_scan
  qrvdb_game_folder
  qrvdb_dump_and_export
  qrvdb_no_dll
  qrvdb_faulty_dll
  qrvdb_cdecl
}

# The 72 matched records of zt2019 give a line for each rating their rule sets and one more
# for the rule that also sets a first name.
qrvdb_scan() {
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
}

# A whole game folder, in the tool's two report forms: the same through the DLL and the engine.
qrvdb_game_folder() {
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
  # The report heads each database as the guided mode does and closes it with what would
  # change and how many records match.
  unwrapped "$work/game_report_engine.out" |
    grep -E '^(What zt2019fix would change in |Nothing would change|[0-9]+ values? in )' \
      >"$work/game_report.heads"
  same_lines game_report "databases and counts" "$work/game_report.heads" <<'EOF'
What zt2019fix would change in .\Databases\Fantasy:
Nothing would change: no player that zt2019fix corrects is in this database.
What zt2019fix would change in .\Databases\League2020:
25 values in 25 records would change (25 records match).
What zt2019fix would change in .\Databases\zt2019:
73 values in 72 records would change (72 records match).
EOF
  same_bytes game_report "through the DLL" "$work/game_report_engine.out" "$work/game_report_dll.out"
}

# dump and export through the DLL give what they give through our engine, byte for byte.
qrvdb_dump_and_export() {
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
}

# Without a ctreestd.dll beside qrvdb.exe or in the working folder: one line naming it,
# exit 1, nothing on standard output and no file written.
qrvdb_no_dll() {
  local no_dll="qrvdb: ctreestd.dll: Unable to load database DLL (looked for in qrvdb's folder and the working folder): run qrvdb in the game folder, the one holding ctreestd.dll"
  run no_dll_scan "$nowhere" "$E2E_QRVDB" scan --tsv "$zt"
  run no_dll_dump "$nowhere" "$E2E_QRVDB" dump "$zt/qrvplyr"
  run no_dll_export "$nowhere" "$E2E_QRVDB" export "$zt/qrvplyr" "$work/no_dll.records"
  for name in no_dll_scan no_dll_dump no_dll_export; do
    status $name 1
    if [ "$(unwrapped "$work/$name.err")" = "$no_dll" ]; then pass "$name (its line)"; else
      fail $name "said: $(cat "$work/$name.err")"; fi
    [ -s "$work/$name.out" ] && fail $name "wrote to standard output"
  done
  ls "$work"/no_dll.records* >/dev/null 2>&1 && fail no_dll_export "left a file"
}

# A DLL whose fifth next-record call fails: the reads really go through the DLL, a failed
# read ends each command with exit 1 and its line, and export leaves no file; our engine
# reads the same files to their end.
qrvdb_faulty_dll() {
  cp "$E2E_DLL_FAULTY" "$game/ctreestd.dll"
  export QRV_E2E_FAIL_NEXT=5
  run faulty_scan "$game" "$game/qrvdb.exe" scan --tsv "$zt"
  run faulty_dump "$game" "$game/qrvdb.exe" dump "$zt/qrvplyr"
  run faulty_export "$game" "$game/qrvdb.exe" export "$zt/qrvplyr" "$work/faulty.records"
  run faulty_engine "$game" "$game/qrvdb.exe" export --library=engine "$zt/qrvplyr" "$work/faulty.engine"
  unset QRV_E2E_FAIL_NEXT
  # In a player's words, the library's code after them.
  local disk_failed="the disk reported a failure while the player file was read: check the disk, then try again (ctreestd.dll code 222)"
  local -A faulty_lines=(
    [faulty_scan]="qrvdb: $zt\\qrvplyr: $disk_failed"
    [faulty_dump]="qrvdb: $zt/qrvplyr: $disk_failed"
    [faulty_export]="qrvdb: $zt/qrvplyr: $disk_failed"
  )
  for name in faulty_scan faulty_dump faulty_export; do
    status $name 1
    if [ "$(unwrapped "$work/$name.err")" = "${faulty_lines[$name]}" ]; then pass "$name (its line)"; else
      fail $name "said: $(cat "$work/$name.err")"; fi
  done
  [ "$(wc -l <"$work/faulty_dump.out")" = 5 ] && pass "faulty_dump: the five records read" ||
    fail faulty_dump "printed $(wc -l <"$work/faulty_dump.out") lines"
  ls "$work"/faulty.records* >/dev/null 2>&1 && fail faulty_export "left a file"
  status faulty_engine 0
  same_bytes faulty_engine "export" "$work/zt2019.records" "$work/faulty.engine"
}

# The other calling convention serves the same.
qrvdb_cdecl() {
  cp "$E2E_DLL_CDECL" "$game/ctreestd.dll"
  run scan_cdecl "$game" "$game/qrvdb.exe" scan --tsv "$zt"
  status scan_cdecl 0
  same_bytes scan_cdecl "scan --tsv" "$work/zt.expected" "$work/scan_cdecl.out"
}
