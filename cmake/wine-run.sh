#!/bin/sh
# Runs a cross-built program under Wine in a private prefix of the build tree.
#   wine-run.sh [--display-from FILE] PREFIX PROGRAM [ARG...]
#                                         run PROGRAM (the prefix is made on first use)
#   wine-run.sh [--display-from FILE] PREFIX --init
#                                         make the prefix if it is not there yet
#   wine-run.sh [--display-from FILE] PREFIX --stop
#                                         stop this prefix's wineserver, and only that one
# With --display-from, Wine's windows go to the X display named in FILE (":N", as
# cmake/xvfb.sh writes it for the build tree's X server), whatever DISPLAY was.
set -eu
display_file=
if [ "${1:-}" = --display-from ]; then
  display_file=$2
  shift 2
fi
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win32 WINEDLLOVERRIDES="mscoree,mshtml="

# Where fonts-wine puts Wine's own fonts: Marlett, whose glyphs Wine draws the caption
# buttons, the scroll bars' arrows and the check marks with, and the dialog fonts MS Sans
# Serif and Tahoma.
wine_fonts=/usr/share/wine/fonts

# Debian's Wine 8 looks for those fonts in its data folder followed by "\../fonts\", a
# Windows path whose "../fonts" it takes as one name and never finds, so it loads none of
# them: a close box then shows the letter "r" of a substitute font and a scroll bar's thumb
# an empty box, and dialog texts are set in a wider font. The fonts folder of the prefix
# is always read, so it gets a link to each of Wine's fonts that it does not hold already.
link_wine_fonts() {
  fonts="$prefix/drive_c/windows/Fonts"
  [ -d "$wine_fonts" ] && [ -d "$fonts" ] || return 0
  for font in "$wine_fonts"/*; do
    [ -e "$fonts/${font##*/}" ] || ln -s "$font" "$fonts/${font##*/}"
  done
}

init_prefix() {
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/system.reg" ]; then
      wineboot -i >/dev/null 2>&1 || true
      wineserver -w
    fi
    [ -e "$prefix/drive_c/windows/Fonts/marlett.ttf" ] || link_wine_fonts
  ) 9>"$prefix.lock"
}

# DISPLAY := the display that $display_file names, when one is given; stopping needs none.
use_display() {
  [ -n "$display_file" ] || return 0
  if [ ! -s "$display_file" ]; then
    echo "wine-run.sh: no X display in $display_file (the build tree's X server is not running)" >&2
    exit 1
  fi
  DISPLAY=$(cat "$display_file")
  export DISPLAY
}

case "${1:-}" in
  --init) use_display; init_prefix ;;
  --stop) [ -d "$prefix" ] && wineserver -k 2>/dev/null || true ;;
  *) use_display; init_prefix; exec wine "$@" ;;
esac
