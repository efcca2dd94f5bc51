# The e2e suite screenshots: pictures of the utility's windows, cut to them.
# Sourced by e2e.sh over e2e/common.sh.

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
