# The e2e suite startup: the game folder, the mutex, a second copy, no version-11 database, no DLL.
# Sourced by e2e.sh over e2e/common.sh.

suite_startup() {
  new_game game
  version_file "$game/Db/Current" 11
  settings <<'EOF'
PlayerPath1=.\Db\Current
EOF
  cp "$game/baseball.ini" "$work/settings.before"
  mkdir -p "$work/elsewhere"
  startup_outside_the_game_folder
  startup_mutex_held
  startup_second_copy
  startup_no_version_11
  startup_no_dll
}

# Started through a shortcut whose working folder is not the game folder.
startup_outside_the_game_folder() {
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
}

# The game, or anything else, holds the mutex; once it is gone the utility starts.
startup_mutex_held() {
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
}

# A second copy stops; the first carries on; after both, a new copy starts normally.
startup_second_copy() {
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
}

# No slot of version 11: another version, a missing folder, a folder without version
# marks, a legacy folder, a value of backslashes only, and a version 11 folder under a key
# above 200, which is never read.
startup_no_version_11() {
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
}

# No ctreestd.dll next to the program or in the working folder.
startup_no_dll() {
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
