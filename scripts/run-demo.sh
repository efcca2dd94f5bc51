#!/usr/bin/env bash
# Runs the utility on a demo game folder under Wine. On a fresh machine it installs what it
# needs, builds the 32-bit Windows preset and writes the demo folder demo/ first.
#   With DISPLAY set: starts zt2019fix.exe in a window on that display; use it, then close it.
#   Without: runs it on a private X server, drives one correction of the zt2019 database and
#   prints what happened, with qrvdb scan before and after and a screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/win32
demo=$root/demo

bash scripts/setup.sh
cmake --preset win32 >/dev/null
# The players' programs, zt2019fix.exe and qrvdb.exe, come from the preset's players' build.
cmake --build --preset win32 --target players_programs qrv_standin_stdcall qrv_e2e_driver
zt2019fix=$build/players/app/zt2019fix.exe
qrvdb=$build/players/tools/qrvdb/qrvdb.exe

# A Wine prefix of the demo's own, so that the tests' prefix keeps its settings and the
# desktop process of this one is started with this run's display.
prefix=$build/wineprefix-demo
wine_run() { "$root/cmake/wine-run.sh" "$prefix" "$@"; }
# Without a display, a private X server for this run, on a display number that it finds free,
# stopped at the end. It comes first, so that every Wine process of the run, Wine's own
# included, has a display.
headless=no
if [ -z "${DISPLAY:-}" ]; then
  headless=yes
  state=$build/demo-run
  rm -rf "$state"
  mkdir -p "$state"
  "$root/cmake/xvfb.sh" start "$state"
  stop() {
    wine_run --stop
    "$root/cmake/xvfb.sh" stop "$state"
  }
  trap stop EXIT
  DISPLAY=$(cat "$state/display")
  export DISPLAY
fi

export WINEPREFIX=$prefix WINEDEBUG=-all WINEARCH=win32
wine_run --init </dev/null >/dev/null 2>&1

# reg_set KEY VALUE DATA / reg_unset KEY VALUE: a value of the prefix's user registry.
reg_set() { wine_run reg add "$1" /v "$2" /d "$3" /f </dev/null >/dev/null 2>&1; }
reg_unset() { wine_run reg delete "$1" /v "$2" /f </dev/null >/dev/null 2>&1 || true; }
explorer='HKCU\Software\Wine\Explorer'
if [ "$headless" = no ]; then
  # Let the desktop's window manager handle the windows as it does any other program's.
  reg_unset 'HKCU\Software\Wine\X11 Driver' Managed
  reg_unset "$explorer" Desktop
else
  # The private X server has no window manager to give windows their captions and frames,
  # so the utility runs on a Wine virtual desktop as large as the screen, on which Wine draws
  # them itself as Windows does. The prefix's processes are stopped, so that the next one
  # starts the desktop so.
  screen_size=$(xwininfo -root | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
  reg_set "$explorer" Desktop Default
  reg_set "$explorer\Desktops" Default "$screen_size"
  wine_run --stop
fi

if [ -e "$demo/baseball.ini" ]; then
  echo "run-demo: using the demo folder $demo as it is (remove it for a fresh one)"
else
  echo "run-demo: writing the demo game folder $demo"
  wine_run "$qrvdb" demo "$demo" | sed 's/^/  /'
fi
# A player copies the program into the game folder; the game's ctreestd.dll is there already.
cp "$zt2019fix" "$demo/zt2019fix.exe"
cp "$build/isam/standin/stdcall/ctreestd.dll" "$demo/ctreestd.dll"

# qrvdb reads through the game folder's ctreestd.dll, as a player previews from that folder.
scan() {
  (cd "$demo" && wine_run "$qrvdb" scan 'Databases\zt2019') |
    awk 'NR <= 6 { print "    " $0 } { before = last; last = $0 }
      END {
        if (NR > 8) print "    ..."
        if (NR > 7) print "    " before
        if (NR > 6) print "    " last
      }'
}

# Where the utility keeps the zt2019 player files as they were before its first change, and
# how to put them back with qrvdb restore; nothing when it made no backup.
backup_hint() {
  local backup
  backup=$(find "$demo/Databases/zt2019" -mindepth 1 -maxdepth 1 -type d -name 'zt2019fix-backup-*' |
    sort | tail -n 1)
  [ -n "$backup" ] || return 0
  echo "run-demo: before its first change of the zt2019 database the utility backed up its player"
  echo "  files, with changes.txt listing what it was about to change; the newest backup:"
  echo "    ${backup#"$root"/}"
  echo "run-demo: to try qrvdb restore on it, which puts that backup's files back:"
  printf '    %q %q \\\n      %q restore %q\n' "$root/cmake/wine-run.sh" "$prefix" "$qrvdb" \
    "$demo/Databases/zt2019"
  echo "run-demo: or the guided mode that a double-click of qrvdb.exe starts, from the demo folder:"
  printf '    (cd %q && QRVDB_GUIDED=1 %q %q \\\n      %q)\n' "$demo" "$root/cmake/wine-run.sh" \
    "$prefix" "$qrvdb"
}

if [ "$headless" = no ]; then
  echo "run-demo: starting zt2019fix.exe in $demo on display $DISPLAY; close it when done"
  (cd "$demo" && wine_run "$demo/zt2019fix.exe")
  backup_hint
  exit 0
fi

screenshot=$build/demo-screenshot.png
echo "run-demo: no display; running the utility on a private X server ($DISPLAY)"
echo "run-demo: the zt2019 database before, as qrvdb scan reports it:"
scan

cat >"$state/drive.script" <<EOF
start $demo
next
list
click 1002
next
pause $state/shot
ok
next
click 1
next
EOF
wine_run "$build/tests/wine/qrv_e2e_driver.exe" "$demo/zt2019fix.exe" "$state/drive.script" \
  >"$state/drive.out" 2>&1 &
driver=$!
while kill -0 "$driver" 2>/dev/null; do
  if [ -e "$state/shot.ready" ]; then
    # The driver names the rectangle that the dialog and its message box cover on the Wine
    # desktop; the desktop's own place on the screen comes from the X server.
    read -r left top width height <"$state/shot.ready"
    desktop=$(xwininfo -root -tree | sed -n 's/.*"Default - Wine desktop".* +\([0-9-]*\)+\([0-9-]*\)$/\1 \2/p')
    read -r desktop_left desktop_top <<<"${desktop:-0 0}"
    import -display "$DISPLAY" -window root \
      -crop "${width}x${height}+$((desktop_left + left))+$((desktop_top + top))" +repage "$screenshot"
    touch "$state/shot.done"
    rm -f "$state/shot.ready"
  fi
  sleep 0.05
done
wait "$driver" || { cat "$state/drive.out"; exit 1; }

selected=$(sed -n 's/^selected //p' "$state/drive.out")
echo "run-demo: the database list shows:"
sed -n 's/^item \([0-9]*\) [0-9-]* \(.*\)/\1 \2/p' "$state/drive.out" | while read -r index text; do
  if [ "$index" = "$selected" ]; then echo "    $text   (selected)"; else echo "    $text"; fi
done
echo "run-demo: pressed \"Make corrections to the selected database\"; the utility said:"
sed -n 's/^message [^|]*| \(.*\) | OK$/    \1/p' "$state/drive.out"
echo "run-demo: pressed \"Finished\"; the utility ended ($(grep '^exit' "$state/drive.out"))"
echo "run-demo: the zt2019 database after:"
scan
echo "run-demo: screenshot of the dialog with its message: $screenshot"
backup_hint
