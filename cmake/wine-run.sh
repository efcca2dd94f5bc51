#!/bin/sh
# Runs a cross-built program under Wine in a private prefix of the build tree.
#   wine-run.sh PREFIX PROGRAM [ARG...]   run PROGRAM (the prefix is made on first use)
#   wine-run.sh PREFIX --init             make the prefix if it is not there yet
#   wine-run.sh PREFIX --stop             stop this prefix's wineserver, and only that one
set -eu
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win32 WINEDLLOVERRIDES="mscoree,mshtml="

init_prefix() {
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/system.reg" ]; then
      wineboot -i >/dev/null 2>&1 || true
      wineserver -w
    fi
  ) 9>"$prefix.lock"
}

case "${1:-}" in
  --init) init_prefix ;;
  --stop) [ -d "$prefix" ] && wineserver -k 2>/dev/null || true ;;
  *) init_prefix; exec wine "$@" ;;
esac
