# The e2e suite dialog: the live windows: their layout, every way to close them, the wait cursor.
# Sourced by e2e.sh over e2e/common.sh.

suite_dialog() {
  new_game game
  version_file "$game/Db/Current" 11
  settings <<'EOF'
PlayerPath1=.\Db\Current
EOF
  dialog_layout
  dialog_every_closing
  dialog_busy
  dialog_long_paths
}

dialog_layout() {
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
}

# Every way of closing the dialog ends the program, and Esc does so also from the
# instructions box.
dialog_every_closing() {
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
}

# While the command works it shows the wait cursor, and a second press of the button
# that reaches the utility meanwhile, by mouse or by key, is dropped: the command runs
# once, shows one message and leaves the dialog open. The faulty library holds the command
# in the middle of its applying pass while the test presses.
dialog_busy() {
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
}

# Folder texts wider than the list, two of them alike but for their last word, and more
# of them than the dropped list shows at once: each shows whole.
dialog_long_paths() {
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
