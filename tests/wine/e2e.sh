#!/usr/bin/env bash
# End-to-end tests of zt2019fix.exe under Wine: each suite builds its game folders under
# $E2E_WORK, works the utility through e2e_driver.exe and compares what the driver printed,
# and the player files' bytes, with what a correct run gives.
#   e2e.sh SUITE        suites: startup list corrections read_errors conventions dialog
#                       screenshots qrvdb backup restore backup_kill guided
#                       backup_identity (the environment comes from
#                       tests/wine/CMakeLists.txt)
# Each suite is the function suite_SUITE in e2e/SUITE.sh, over the helpers of e2e/common.sh.
set -uo pipefail
# The last command of a pipeline runs in this shell, so that "... | expect NAME" counts its
# failure.
shopt -s lastpipe
suite=${1:-}
failures=0
passes=0
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/e2e

source "$here/common.sh"

# A name that is no suite fails here, before anything is set up: the suite is the function
# suite_SUITE of e2e/SUITE.sh, and common.sh is none.
suites=$(for file in "$here"/*.sh; do basename "$file" .sh; done | grep -vx common)
if [ $# -ne 1 ] || ! grep -qx -- "$suite" <<<"$suites"; then
  echo "FAIL e2e.sh: no suite \"$suite\"; the suites are:" $suites
  exit 1
fi
source "$here/$suite.sh"
if ! declare -F "suite_$suite" >/dev/null; then
  echo "FAIL e2e.sh: e2e/$suite.sh defines no function suite_$suite"
  exit 1
fi
work=$E2E_WORK/$suite
rm -rf "$work"
mkdir -p "$work"

# Every Wine program of the suite, and the screenshots, use the build tree's X server.
if [ ! -s "$E2E_DISPLAY_FILE" ]; then
  echo "FAIL $suite: no X display in $E2E_DISPLAY_FILE (the build tree's X server is not running)"
  exit 1
fi
DISPLAY=$(cat "$E2E_DISPLAY_FILE")
export DISPLAY

# One wineserver for the whole run, and unmanaged windows: with no window manager on the X
# server, Wine would otherwise wait two seconds for one whenever a window is hidden. The
# server and Wine's own service processes outlive this script, so they are started with no
# tie to its output, which ctest waits on.
export WINEPREFIX=$E2E_WINE_PREFIX WINEDEBUG=-all WINEARCH=win32
wine_run --init </dev/null >/dev/null 2>&1
wineserver -p </dev/null >/dev/null 2>&1
wine_run reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1

"suite_$suite"
# A suite that passed no check tested nothing.
[ "$passes" -gt 0 ] || fail "$suite" "no check passed"
if [ "$failures" -ne 0 ]; then
  echo "$suite: $failures failed"
  exit 1
fi
