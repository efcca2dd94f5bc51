#!/bin/sh
# Runs a cross-built program under Wine in a private prefix of the build tree.
#   wine-run.sh PREFIX PROGRAM [ARG...]   run PROGRAM (the prefix is made on first use)
#   wine-run.sh PREFIX --init             make the prefix if it is not there yet
#   wine-run.sh PREFIX --stop             stop this prefix's wineserver, and only that one
set -eu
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

case "${1:-}" in
  --init) init_prefix ;;
  --stop) [ -d "$prefix" ] && wineserver -k 2>/dev/null || true ;;
  *) init_prefix; exec wine "$@" ;;
esac
